#include "feed/TransferFailure.h"

#include <algorithm>
#include <iterator>

namespace pelmora {

namespace {

struct TReason {
    long Status;
    const char* Phrase;
};

// The registered client and server error codes with their standard phrases, by code.
constexpr TReason kReasons[] = {
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

const char* FixedText(TTransferFailure failure)
{
    switch (failure) {
    case TTransferFailure::None:
    case TTransferFailure::HttpStatus:
        return "";
    case TTransferFailure::LoginRequired:
        return "Server vyžaduje přihlášení";
    case TTransferFailure::HostNotFound:
        return "Server nenalezen: neznámé jméno serveru";
    case TTransferFailure::ProxyNotFound:
        return "Proxy server nenalezen: neznámé jméno";
    case TTransferFailure::ConnectionRefused:
        return "Server odmítl spojení";
    case TTransferFailure::Unreachable:
        return "Server je nedostupný";
    case TTransferFailure::ConnectTimedOut:
        return "Server neodpověděl včas: spojení se nenavázalo";
    case TTransferFailure::TimedOut:
        return "Stahování trvá příliš dlouho: vypršel časový limit";
    case TTransferFailure::TooSlow:
        return "Stahování je příliš pomalé";
    case TTransferFailure::ConnectionLost:
        return "Spojení se serverem se přerušilo";
    case TTransferFailure::NoResponse:
        return "Server neposlal žádnou odpověď";
    case TTransferFailure::BadResponse:
        return "Server poslal chybnou odpověď";
    case TTransferFailure::CertificateUntrusted:
        return "Certifikát serveru není důvěryhodný";
    case TTransferFailure::SecureChannelFailed:
        return "Zabezpečené spojení selhalo";
    case TTransferFailure::TooLarge:
        return "Soubor je příliš velký";
    case TTransferFailure::TooManyRedirects:
        return "Příliš mnoho přesměrování";
    case TTransferFailure::RedirectRefused:
        return "Přesměrování na jiný druh adresy odmítnuto";
    case TTransferFailure::UnsupportedAddress:
        return "Nepodporovaná adresa";
    case TTransferFailure::FileNotFound:
        return "Soubor nenalezen";
    case TTransferFailure::NotRegularFile:
        return "Zdroj není obyčejný soubor";
    case TTransferFailure::CannotWrite:
        return "Soubor nelze zapsat";
    case TTransferFailure::DiskFull:
        return "Na disku není místo";
    case TTransferFailure::Other:
        break;
    }
    return "Přenos selhal";
}

} // namespace

const char* HttpReasonPhrase(long status)
{
    const auto found = std::lower_bound(std::begin(kReasons), std::end(kReasons), status,
                                        [](const TReason& reason, long code) {
                                            return reason.Status < code;
                                        });
    return found != std::end(kReasons) && found->Status == status ? found->Phrase : "";
}

std::string FailureStatusText(TTransferFailure failure, long httpStatus)
{
    if (failure != TTransferFailure::HttpStatus)
        return FixedText(failure);
    std::string text = "Server odpověděl: " + std::to_string(httpStatus);
    if (const std::string phrase = HttpReasonPhrase(httpStatus); !phrase.empty())
        text += " " + phrase;
    return text;
}

} // namespace pelmora
