// Loading a file into a tree with our engine and with the libraries it is measured against.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::bench {

enum class TLoader {
    PelmoraLoadFromFile,    // the component's LoadFromFile: the window tokenizer, then fallback
    PelmoraLoadWholeStream, // the root's LoadWholeStream on a file stream
    Pugixml,                // load_file
    Tinyxml2,               // LoadFile
    Libxml2,                // xmlReadFile
    Expat,                  // a parse with empty handlers: no tree is built
};

std::vector<TLoader> AllLoaders();
std::string_view LoaderName(TLoader loader);
// The name used on a command line ("pelmora-file", "pugixml", ...).
std::string_view LoaderKey(TLoader loader);
bool LoaderFromKey(std::string_view key, TLoader& loader);

// Loads the file into a tree and destroys the tree again. With countElements, returns the
// number of elements while the tree is alive (the walk is not part of a timed load); else 0.
// Raises std::runtime_error when the library rejects the file.
int64_t LoadFile(TLoader loader, const std::string& path, bool countElements = false);

// Prepares the libraries' global state once per process (libxml2's parser tables).
void InitLoaders();

// Loads file after file into one long-lived document, as the reader's window reloads its one
// component: ours and pugixml, tinyxml2 reuse their document, libxml2 its parser context (it
// builds a new document each time), expat its parser.
class TReloader {
public:
    explicit TReloader(TLoader loader);
    ~TReloader();
    TReloader(const TReloader&) = delete;
    TReloader& operator=(const TReloader&) = delete;

    // Raises std::runtime_error when the library rejects the file.
    void Load(const std::string& path);

private:
    struct TDocuments;
    TLoader FLoader;
    std::unique_ptr<TDocuments> FDocuments;
};

} // namespace pelmora::bench
