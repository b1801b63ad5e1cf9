// Qt strings in GoogleTest messages as their text.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &Text, std::ostream *Out) { *Out << '"' << Text.toStdString() << '"'; }
inline void PrintTo(const QStringList &List, std::ostream *Out) {
    *Out << "{\n";
    for (const QString &s : List) *Out << "  \"" << s.toStdString() << "\"\n";
    *Out << "}";
}
