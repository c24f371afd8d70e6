// Which charset a document's bytes are read in: the labels of the WHATWG Encoding Standard, the
// charset parameter of an XML media type (RFC 7303) and the document's own declaration.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// The encoding a label names as the WHATWG Encoding Standard resolves labels (ASCII blanks
// around it dropped, letter case ignored), by the name the charset converter opens it with
// ("iso-8859-1" and "us-ascii" give "windows-1252"); empty for a label the standard does not
// list or an encoding this reader does not decode (UTF-16, replacement, x-user-defined).
std::string EncodingOfLabel(std::string_view label);

// The charset parameter of an XML media type (text/xml, application/xml, any "+xml" type), as
// Content-Type carries it, unquoted; empty for another type or when it has none.
std::string XmlMediaTypeCharset(std::string_view contentType);

// The charset for a document whose first bytes are head, fetched with contentType (empty for
// a local file): the charset parameter of an XML media type when it names a charset known
// here, unless a UTF-8 byte order mark says UTF-8; else the declaration's (DeclaredCharset).
std::string DocumentCharset(std::string_view contentType, std::string_view head);

// DocumentCharset of the file's first bytes; the declaration then counts as absent when the
// file cannot be read.
std::string ReadDocumentCharset(const std::string& fileName, std::string_view contentType);

} // namespace pelmora
