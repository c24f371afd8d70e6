#include "app/behaviour/InputDuringFetch.h"

namespace pelmora {

TInputVerdict InputDuringFetch(TInputKind kind)
{
    switch (kind) {
    case TInputKind::Other:
        return TInputVerdict::Deliver;
    case TInputKind::EscapePress:
        return TInputVerdict::CancelAndDrop;
    case TInputKind::Drag:
        return TInputVerdict::Refuse;
    case TInputKind::Pointer:
    case TInputKind::Key:
    case TInputKind::Touch:
        break;
    }
    return TInputVerdict::Drop;
}

} // namespace pelmora
