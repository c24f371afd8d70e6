// The component base: an object destroyed together with its owner, with a Name and a Tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

// Root of the class tree: what event handlers receive as their Sender.
class TObject {
public:
    virtual ~TObject() = default;
};

// A 128-bit interface identifier.
struct TGUID {
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];
    friend bool operator==(const TGUID&, const TGUID&) = default;
};

// The identifier of the base interface every component answers for.
inline constexpr TGUID IID_IInterface = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Result codes of QueryInterface. Windows' headers define both as macros of the same values;
// where they came first, the macros stand for these constants.
#if !defined(S_OK)
inline constexpr int32_t S_OK = 0;
#endif
#if !defined(E_NOINTERFACE)
inline constexpr int32_t E_NOINTERFACE = int32_t(0x80004002u);
#endif

class TComponent : public TObject {
public:
    // The owner, when given, destroys this component together with itself.
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int index) const;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& name) { FName = name; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t tag) { FTag = tag; }

    // Answers for the interfaces this component implements; the base knows IInterface only.
    virtual int32_t QueryInterface(const TGUID& iid, void** object);

private:
    void Remove(TComponent* component);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::string FName;
    intptr_t FTag = 0;
};

} // namespace pelmora
