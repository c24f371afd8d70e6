// An HTTPS server on 127.0.0.1 with a self-signed certificate, run by the openssl program: what
// a client that checks certificates must refuse.
#pragma once

#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelmora::testsupport {

class TSelfSignedTlsServer {
public:
    // Makes the certificate and key in folder and starts the server; where openssl is missing
    // or the server does not start, Running() is false and Why() says why.
    explicit TSelfSignedTlsServer(const std::string& folder);
    ~TSelfSignedTlsServer();
    TSelfSignedTlsServer(const TSelfSignedTlsServer&) = delete;
    TSelfSignedTlsServer& operator=(const TSelfSignedTlsServer&) = delete;

    bool Running() const { return FServer != nullptr; }
    const std::string& Why() const { return FWhy; }
    // "https://127.0.0.1:<port>" followed by path, which starts with "/".
    std::string Url(std::string_view path) const;

private:
    std::unique_ptr<TChildProcess> FServer;
    uint16_t FPort = 0;
    std::string FWhy;
};

// The full path of program found on PATH, or empty.
std::string FindOnPath(const std::string& program);

} // namespace pelmora::testsupport
