#include "tests/support/TlsServer.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelmora::testsupport {

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port of 127.0.0.1 free a moment ago; 0 when none could be had.
uint16_t FreePort()
{
    int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return 0;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(handle);
    return port;
}

bool Accepts(uint16_t port)
{
    int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    const sockaddr_in address = Loopback(port);
    const bool connected =
        connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(handle);
    return connected;
}

} // namespace

std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

TSelfSignedTlsServer::TSelfSignedTlsServer(const std::string& folder)
{
    const std::string openssl = FindOnPath("openssl");
    if (openssl.empty()) {
        FWhy = "the openssl program is not installed";
        return;
    }
    const std::string key = folder + "/key.pem";
    const std::string certificate = folder + "/certificate.pem";
    const TProcessResult made = RunProgram(
        openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-keyout", key, "-out", certificate, "-subj", "/CN=127.0.0.1",
                  "-days", "2"});
    if (made.ExitCode != 0) {
        FWhy = "openssl could not make a certificate: " + made.Err;
        return;
    }
    FPort = FreePort();
    if (FPort == 0) {
        FWhy = "no free port";
        return;
    }
    auto server = std::make_unique<TChildProcess>(
        openssl, std::vector<std::string>{"s_server", "-accept",
                                          "127.0.0.1:" + std::to_string(FPort), "-cert",
                                          certificate, "-key", key, "-www", "-quiet"});
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (Accepts(FPort)) {
            FServer = std::move(server);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FWhy = "openssl s_server did not listen on port " + std::to_string(FPort);
}

TSelfSignedTlsServer::~TSelfSignedTlsServer() = default;

std::string TSelfSignedTlsServer::Url(std::string_view path) const
{
    return "https://127.0.0.1:" + std::to_string(FPort) + std::string(path);
}

} // namespace pelmora::testsupport
