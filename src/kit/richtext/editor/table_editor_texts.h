// The catalogue texts of the table editor, given by the editor's owner (the kit has no catalogue).
#pragma once

#include <QString>

namespace kit::richtext {

struct TableEditorTexts {
    QString insertTitle;
    QString editTitle;
    QString rows;
    QString columns;
    QString cancel;
    QString insert;
    QString apply;
};

} // namespace kit::richtext
