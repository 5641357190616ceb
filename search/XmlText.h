#pragma once
// The characters of an XML document as an XML reader decodes them, so that a check on them sees
// what the reader will see, whatever the encoding.
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace keld {

// Decodes by the byte order mark or the first character's pattern (UTF-16, UTF-32), else by the
// encoding the XML declaration names, else as UTF-8. Nothing for an unknown encoding or bytes that
// are not valid in it.
std::optional<QString> DecodeXml(QByteArrayView bytes);

// Whether no start tag in text has more than limit attributes. Comments, CDATA sections,
// processing instructions, end tags and attribute values are passed over; the scan ends at a
// declaration ("<!" other than those), which an answer must not carry anyway.
bool AttributesWithin(QStringView text, int limit);

} // namespace keld
