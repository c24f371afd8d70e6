// The loader on the bytes: LoadFromFile on a file holding them (window, refills and the
// whole-stream retry all run) and the component's LoadFromStream on a memory stream.
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using namespace pelmora;

// One work file per process, rewritten for every input and removed at exit.
class TWorkFile {
public:
    TWorkFile()
    {
        const char* dir = std::getenv("TMPDIR");
        FPath = std::string(dir && *dir ? dir : "/tmp") + "/pelmora-fuzz-loader.XXXXXX";
        const int fd = ::mkstemp(FPath.data());
        if (fd < 0)
            fuzz::Fail("cannot create the work file");
        ::close(fd);
    }
    ~TWorkFile() { ::unlink(FPath.c_str()); }
    TWorkFile(const TWorkFile&) = delete;
    TWorkFile& operator=(const TWorkFile&) = delete;

    const std::string& Write(const std::string& bytes)
    {
        const int fd = ::open(FPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            fuzz::Fail("cannot write the work file");
        ::close(fd);
        return FPath;
    }

private:
    std::string FPath;
};

bool LoadFile(TLumXMLParser& parser, const std::string& fileName)
{
    try {
        parser.LoadFromFile(fileName);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TWorkFile file;
    const std::string bytes = fuzz::BytesOf(data, size);

    TLumXMLParser fromFile(nullptr);
    const bool fileLoaded = LoadFile(fromFile, file.Write(bytes));
    // The component's LoadFromStream on memory, with the same retry: it must load alike.
    TLumXMLParser fromMemory(nullptr);
    const bool memoryLoaded = fuzz::LoadLikeFile(fromMemory, bytes);
    if (fileLoaded != memoryLoaded || fromFile.StyleSheet() != fromMemory.StyleSheet() ||
        (fileLoaded && !fuzz::SameTree(*fromFile.Root(), *fromMemory.Root())))
        fuzz::Fail("LoadFromFile and a memory stream give different documents");
    return 0;
}
