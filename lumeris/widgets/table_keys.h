// Tables on forms give the keyboard back: Tab and Shift+Tab move on to the
// next control, arrows move between cells, and the page keys of a tab
// widget (Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgUp, Ctrl+PgDn) turn its pages;
// outside a tab widget Ctrl+Tab and Ctrl+Shift+Tab leave the table as Tab
// does. A cell's editor is named for assistive tools by its column and row.
#pragma once

class QAbstractItemView;
class QWidget;

namespace lumeris {

void LetKeysLeaveTable(QAbstractItemView &View);

// LetKeysLeaveTable for every table inside Form.
void LetKeysLeaveTables(QWidget &Form);

} // namespace lumeris
