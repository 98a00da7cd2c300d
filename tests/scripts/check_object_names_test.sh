#!/usr/bin/env bash
# check_object_names_test.sh <check-object-names.sh>: runs the check on small trees, each one
# file setting an object name (and maybe an allow-list), and compares its verdict with the
# expected one. Each rule of the check has a row that changes verdict when the rule is switched
# off; the last rows switch rules off in a copy of the check and show those rows then pass.
set -uo pipefail
# shellcheck source=verdict.sh
source "$(dirname "$0")/verdict.sh" "$1"

# case <name> <expected: pass|fail> <path under the tree> <the file's body> [allow-list]
case_() {
  local name=$1 expected=$2 path=$3 body=$4 allow=${5-}
  local tree="$work/$name"
  mkdir -p "$tree/$(dirname "$path")" "$tree/scripts"
  printf '%s\n' "$body" >"$tree/$path"
  [ -n "$allow" ] && printf '%s\n' "$allow" >"$tree/scripts/object-names-allowed.txt"
  expect_verdict "$name" "$expected" "$tree"
}

view=src/features/a/presentation/view.cpp
case_ id-joined-to-a-literal fail $view 'void V::add(const Folder &f) { e->setObjectName(QStringLiteral("moveTo-") + f.id); }'
case_ id-joined-with-percent fail $view 'void V::add(const Account &a) { e->setObjectName(u"row"_s % a.id); }'
case_ id-by-arg fail $view 'void V::add(const Event &ev) { e->setObjectName(QStringLiteral("event-%1").arg(ev.id)); }'
case_ number-joined fail $view 'void V::add(qint64 n) { e->setObjectName(QStringLiteral("row") + QString::number(n)); }'
case_ plain-run-time-value fail $view 'void V::add() { cubit_->setObjectName(messageId_); }'
case_ a-shown-name-called fail $view 'void V::add(const Folder &f) { setObjectName(f.displayName()); }'
case_ run-time-value-in-a-branch fail $view 'void V::add(bool c, const Account &a) { setObjectName(c ? QStringLiteral("tile") : a.address); }'
case_ joined-over-lines fail $view 'void V::add(const Folder &f) { e->setObjectName(QStringLiteral("folderMenu_")
    + f.id); }'
case_ keyed-name-from-a-run-time-value fail $view \
  'void V::add(const Folder &f) { kit::setKeyedName(e, QLatin1StringView(f.name.toLatin1()), "folderId", f.id); }'
case_ literals-and-empty pass $view 'void V::make(bool c) {
  a->setObjectName(QStringLiteral("readingPane"));
  b->setObjectName(QLatin1String("x"));
  c->setObjectName("plain");
  d->setObjectName(QString());
  e->setObjectName(c ? QStringLiteral("accountSyncBar") : QStringLiteral("unsyncedAccountNotice"));
}'
case_ known-fixed-keys pass $view 'void V::make(const QString &key, const Spec &d, Section section, Page page) {
  a->setObjectName(key);
  b->setObjectName(key + QStringLiteral("Menu"));
  c->setObjectName(d.fieldKey);
  e->setObjectName(QString::fromLatin1(kPageKeys[page]));
  f->setObjectName(QStringLiteral("contactSection_") + sectionName(section));
  g->setObjectName(text->objectName() + QStringLiteral("Icon"));
  h->setObjectName(current_->key.isEmpty() ? name_ : current_->key);
  kit::setKeyedName(i, "folderMenu", "folderId", folder.id);
  kit::setKeyedName(j, keyOf(action), "contactId", id);
}'
case_ named-in-comments-and-strings-only pass $view '// e->setObjectName(QStringLiteral("moveTo-") + f.id);
/* setObjectName(messageId_) */
const char *kWhy = "setObjectName(a + b)";'
case_ the-helper-itself pass src/kit/keyed_name.h \
  'inline void setKeyedName(QObject *object, QLatin1StringView fixedName, const char *property, const QString &value)
{ object->setObjectName(fixedName); }
template <std::size_t N> void setKeyedName(QObject *object, const char (&fixedName)[N], const char *property, const QString &value)
{ setKeyedName(object, QLatin1StringView(fixedName, qsizetype(N - 1)), property, value); }'
tips='void T::add(int i) { row->setObjectName(QStringLiteral("tip-%1").arg(i)); }'
case_ allowed-with-a-reason pass $view "$tips" \
  '# the list
src/features/a/presentation/view.cpp | QStringLiteral("tip-%1").arg(i) | the tip'"'"'s place in our own list'
case_ allowed-without-a-reason fail $view "$tips" \
  'src/features/a/presentation/view.cpp | QStringLiteral("tip-%1").arg(i) |'
case_ allowed-for-another-argument fail $view "$tips" \
  'src/features/a/presentation/view.cpp | QStringLiteral("tip-%1").arg(j) | the tip'"'"'s place'
case_ allowed-but-unused fail $view 'void T::add() { row->setObjectName(QStringLiteral("tip")); }' \
  'src/features/a/presentation/view.cpp | QStringLiteral("tip-%1").arg(i) | once needed'

# switched_off <row> <what> <sed script>: a copy of the check without one rule lets that row's
# tree through, so the row stands on that rule.
real_check=$check
switched_off() {
  local row=$1 what=$2 script=$3
  local copy="$work/check-without-$what.sh"
  sed "$script" "$real_check" >"$copy"
  chmod +x "$copy"
  if cmp -s "$copy" "$real_check"; then
    printf 'FAIL switching off %s: the rule was not found in the check\n' "$what"
    failed=1
    return
  fi
  check=$copy
  expect_verdict "$row without $what" pass "$work/$row"
  check=$real_check
}
switched_off id-joined-to-a-literal the-join-rule 's/split_top(expr, "+%")/[(0, len(expr))]/; s/return all(known_key(expr\[a:b\].strip()) for a, b in \[(0, len(expr))\])/return True/'
switched_off plain-run-time-value the-fixed-key-rule 's/return (last in KEYISH_LAST/return True or (last in KEYISH_LAST/'
switched_off run-time-value-in-a-branch the-branch-rule 's/return all(fixed(rest\[a:b\]) for a, b in branches)/return True/'
switched_off keyed-name-from-a-run-time-value the-keyed-name-rule 's/(setObjectName|setKeyedName)/(setObjectName)/'
switched_off allowed-but-unused the-unused-entry-rule 's/    if key not in used:/    if False:/'
exit $failed
