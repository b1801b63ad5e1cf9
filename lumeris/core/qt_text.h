// The program's own UTF-8 texts (messages, captions, notes) as Qt shows them.
#pragma once

#include <QString>

#include <string_view>

namespace lumeris {

inline QString FromView(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

} // namespace lumeris
