// Bytes and text at the Qt boundary: every byte is its ISO-8859-1 character, so channel names
// and message texts come back from a widget as the same bytes.
#pragma once

#include <QString>
#include <string>

namespace tolvarin {

inline QString Text(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string Bytes(const QString& text) {
  return text.toLatin1().toStdString();
}

}  // namespace tolvarin
