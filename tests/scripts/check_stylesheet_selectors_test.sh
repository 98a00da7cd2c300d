#!/usr/bin/env bash
# check_stylesheet_selectors_test.sh <check-stylesheet-selectors.sh>: runs the check on small trees,
# each a view setting one style sheet (and, for some, a helper in another file), and compares its
# verdict with the expected one.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=verdict.sh
source "$(dirname "$0")/verdict.sh" "$1"

# case <name> <expected: pass|fail> <the view function's body> [another file's code]
case_() {
  local name=$1 expected=$2 body=$3 other=${4:-}
  local tree="$work/$name"
  mkdir -p "$tree/src/features/a/presentation" "$tree/src/core/widgets"
  printf 'void View::paint(QWidget *w, const QString &id, const QColor &color)\n{\n%s\n}\n' "$body" \
    >"$tree/src/features/a/presentation/view.cpp"
  [ -z "$other" ] || printf '%s\n' "$other" >"$tree/src/core/widgets/sheets.cpp"
  row "$name" "$expected" "$tree"
}

# A selector made at run time, by each route to setStyleSheet.
case_ value-before-a-rule fail '    w->setStyleSheet(id + QStringLiteral(" { color: red; }"));'
case_ placeholder-before-a-rule fail '    w->setStyleSheet(QStringLiteral("%1 { color: red; }").arg(id));'
case_ hash-and-a-value fail '    w->setStyleSheet(QStringLiteral("#") + id);'
case_ object-name-inside-a-rule fail \
  '    w->setStyleSheet(QStringLiteral("QLabel { border: %1; }").arg(w->objectName()));'
case_ variable-of-the-file fail '    QString sheet = QStringLiteral("QLabel#") + id;
    sheet += QStringLiteral(" { color: red; }");
    w->setStyleSheet(sheet);'
case_ moved-variable fail '    QString sheet = QStringLiteral("#") + id + QStringLiteral(" { color: red; }");
    w->setStyleSheet(std::move(sheet));'
case_ helper-of-the-file fail '    w->setStyleSheet(sheetFor(id));
}
QString sheetFor(const QString &name)
{
    return QStringLiteral("QLabel#%1 { color: red; }").arg(name);'
case_ helper-in-another-file fail '    w->setStyleSheet(kit::sheets().rowSheet(id));' \
  'const QString &Sheets::rowSheet(const QString &row) const
{
    const QString selector = QStringLiteral("#") + row;
    return selector + QStringLiteral(" { color: red; }");
}'
case_ helper-moved fail '    w->setStyleSheet(std::move(Sheets::rowSheet(id)));' \
  'QString Sheets::rowSheet(const QString &row) { return row + QStringLiteral(" { }"); }'
case_ lambda-of-the-file fail '    auto sheet = [&] { return QStringLiteral("#") + id + QStringLiteral(" { color: red; }"); };
    w->setStyleSheet(sheet());'
case_ lambda-with-a-parameter fail '    const auto sheetFor = [](const QString &name) -> QString {
        QString sheet = QStringLiteral("QLabel#") + name;
        sheet += QStringLiteral(" { color: red; }");
        return sheet;
    };
    w->setStyleSheet(sheetFor(id));'
case_ lambda-called-in-place fail \
  '    w->setStyleSheet([&] { return id + QStringLiteral(" { color: red; }"); }());'
# Values inside a rule's braces, and sheets made of constants.
case_ colour-inside-a-rule pass '    w->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.name()));'
case_ declarations-only pass '    w->setStyleSheet(QStringLiteral("color: ") + color.name());'
case_ helper-with-values-inside pass '    w->setStyleSheet(kit::sheets().rowSheet(color));' \
  'QString Sheets::rowSheet(const QColor &c) const
{
    return QStringLiteral("QLabel#row { color: %1; }").arg(c.name());
}'
case_ lambda-with-values-inside pass \
  '    auto sheet = [&] { return QStringLiteral("QLabel { color: %1; }").arg(color.name()); };
    w->setStyleSheet(sheet());'
case_ moved-clean-variable pass '    QString sheet = QStringLiteral("QLabel { color: %1; }").arg(color.name());
    w->setStyleSheet(std::move(sheet));'
case_ condition-is-no-part pass \
  '    w->setStyleSheet(id.isEmpty() ? QString() : QStringLiteral("QLabel { color: red; }"));'
case_ own-sheet-extended pass '    w->setStyleSheet(w->styleSheet() + QStringLiteral("QLabel { color: red; }"));'
case_ whole-sheet-made-elsewhere pass '    w->setStyleSheet(theme()->appSheet);'
case_ in-a-comment pass '    // w->setStyleSheet("#" + id + " {}");
    w->setStyleSheet(QStringLiteral("QLabel { }"));'
verdicts

# Rows standing on one rule each: a copy of the check with that rule switched off lets the row
# through.
switched_off lambda-of-the-file the-lambda-rule 's/elif chain == \[text, "()"\] and text in self.assigned/elif False and chain == [text, "()"] and text in self.assigned/'
switched_off lambda-with-a-parameter the-lambda-rule 's/elif chain == \[text, "()"\] and text in self.assigned/elif False and chain == [text, "()"] and text in self.assigned/'
exit $failed
