#!/usr/bin/env python3
"""Writes the AppL10n catalogue class from the catalogue data.

Inputs (in --data): keys.json (every key with its parameters and, for a plural text, the
integer parameter that selects the form), app_en.json and app_fr.json (the texts), and
own_texts.json (keys and texts we write ourselves, kept apart so that the other files can
be regenerated without losing them).

Outputs (in --out): app_l10n.h / app_l10n.cpp, the catalogue, and app_l10n_probe.h /
app_l10n_probe.cpp, which calls every key once for the checks that need all of them.

Any inconsistency (a key without a text in one language, a text for an unknown key, a
placeholder that is not a parameter, a parameter missing from a text, a malformed plural)
stops the build with a message naming the key.
"""

import argparse
import json
import os
import re
import sys

LANGUAGES = ('en', 'fr')
TYPES = {'int': 'int', 'text': 'const QString &'}
IDENT = re.compile(r'^[a-z][A-Za-z0-9]*$')
PLACEHOLDER = re.compile(r'\{([A-Za-z_][A-Za-z0-9_]*)\}')
# Names a key or parameter cannot take: C++ keywords, Qt's keyword macros and our own members.
RESERVED = set('''
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq signals slots emit foreach forever
localeName texts_ fixed filled pluralSlot AppL10n
'''.split())


class CatalogueError(Exception):
    pass


def load(path):
    try:
        with open(path, encoding='utf-8') as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise CatalogueError(f'{path}: {e}')


def read_catalogue(data_dir):
    keys = load(os.path.join(data_dir, 'keys.json'))
    own = load(os.path.join(data_dir, 'own_texts.json'))
    keys = keys + own.get('keys', [])

    texts = {}
    for lang in LANGUAGES:
        extracted = load(os.path.join(data_dir, f'app_{lang}.json'))
        mine = own.get(lang, {})
        both = sorted(set(extracted) & set(mine))
        if both:
            raise CatalogueError(f'{lang}: text given twice (data and own texts): {", ".join(both)}')
        texts[lang] = {**extracted, **mine}

    seen = set()
    entries = []
    for k in keys:
        name = k.get('key', '')
        if not IDENT.match(name) or name in RESERVED:
            raise CatalogueError(f'invalid key name "{name}"')
        if name in seen:
            raise CatalogueError(f'{name}: key declared twice')
        seen.add(name)
        params = []
        for p in k.get('params', []):
            pname, ptype = p.get('name', ''), p.get('type')
            if not IDENT.match(pname) or pname in RESERVED:
                raise CatalogueError(f'{name}: invalid parameter name "{pname}"')
            if ptype not in TYPES:
                raise CatalogueError(f'{name}: parameter {pname} has unknown type "{ptype}"')
            if pname in (q['name'] for q in params):
                raise CatalogueError(f'{name}: parameter {pname} declared twice')
            params.append({'name': pname, 'type': ptype})
        plural = k.get('plural')
        if plural is not None:
            if not any(p['name'] == plural and p['type'] == 'int' for p in params):
                raise CatalogueError(f'{name}: plural selector "{plural}" is not an integer parameter')
        entry = {'key': name, 'params': params, 'plural': plural, 'texts': {}}
        for lang in LANGUAGES:
            if name not in texts[lang]:
                raise CatalogueError(f'{name}: no {lang} text')
            entry['texts'][lang] = check_text(name, lang, texts[lang][name], params, plural)
        entries.append(entry)

    for lang in LANGUAGES:
        unknown = sorted(set(texts[lang]) - seen)
        if unknown:
            raise CatalogueError(f'{lang}: texts for undeclared keys: {", ".join(unknown)}')
    return entries


def check_text(key, lang, value, params, plural):
    """Returns the forms of one text ([text] or [one, other]) after checking its placeholders."""
    if plural is None:
        if not isinstance(value, str):
            raise CatalogueError(f'{key}: {lang} text must be a string')
        forms = [value]
    else:
        if not isinstance(value, dict) or set(value) != {'one', 'other'} or \
                not all(isinstance(v, str) for v in value.values()):
            raise CatalogueError(f'{key}: {lang} plural text needs exactly "one" and "other" strings')
        forms = [value['one'], value['other']]
    names = {p['name'] for p in params}
    for form in forms:
        if form == '':
            raise CatalogueError(f'{key}: {lang} text is empty')
        if any((ord(c) < 0x20 and c not in '\n\t') or ord(c) == 0x7f for c in form):
            raise CatalogueError(f'{key}: {lang} text holds a control character')
        used = set(PLACEHOLDER.findall(form))
        if used - names:
            raise CatalogueError(f'{key}: {lang} placeholder {{{sorted(used - names)[0]}}} is not a parameter')
        if names - used:
            raise CatalogueError(f'{key}: {lang} text does not use parameter {sorted(names - used)[0]}')
    return forms


def cpp_string(s):
    out = []
    for ch in s:
        if ch == '\\':
            out.append('\\\\')
        elif ch == '"':
            out.append('\\"')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        else:
            out.append(ch)
    return 'u"' + ''.join(out) + '"'


BANNER = '// Generated from the catalogue data by src/l10n/generate.py. Do not edit.\n'


def signature(e, qualified=False):
    args = ', '.join(f'{TYPES[p["type"]]}{p["name"]}' if p['type'] == 'text'
                     else f'int {p["name"]}' for p in e['params'])
    return f'QString {"AppL10n::" if qualified else ""}{e["key"]}({args}) const'


def write_header(entries):
    lines = [BANNER, '''#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <initializer_list>

#include "l10n/l10n_placeholders.h"

// The catalogue of every text the user sees, for one locale. A getter per fixed text and
// a method per parameterised or plural text; a value holds only its locale name and the
// text table it reads, so copying one is cheap. Obtain one with lookupAppL10n or from L10n.
class AppL10n {
public:
    // The bare language code the catalogue was made for ("en", "fr", "wo", "bm" or "ar");
    // the plural rule follows it.
    const QString &localeName() const { return localeName_; }

''']
    for e in entries:
        lines.append(f'    {signature(e)};\n')
    lines.append('''
protected:
    enum class Texts { English, French };
    AppL10n(QString localeName, Texts texts);

private:
    QString fixed(int slot) const;
    QString filled(int slot, std::initializer_list<L10nPlaceholders::Arg> args) const;
    int pluralSlot(int slot, int count) const;

    QString localeName_;
    const QStringView *texts_;
};

class AppL10nEn final : public AppL10n {
public:
    AppL10nEn();
};

class AppL10nFr final : public AppL10n {
public:
    AppL10nFr();
};

// Wolof, Bambara and Arabic read the French texts and differ only in their plural rule.
class AppL10nWo final : public AppL10n {
public:
    AppL10nWo();
};

class AppL10nBm final : public AppL10n {
public:
    AppL10nBm();
};

class AppL10nAr final : public AppL10n {
public:
    AppL10nAr();
};
''')
    return ''.join(lines)


def write_source(entries):
    slots = []          # (enum name, {lang: text})
    first_slot = {}
    for e in entries:
        first_slot[e['key']] = len(slots)
        forms = len(e['texts']['en'])
        for i in range(forms):
            suffix = ('' if forms == 1 else ('_one' if i == 0 else '_other'))
            slots.append((e['key'] + suffix, {lang: e['texts'][lang][i] for lang in LANGUAGES}))

    out = [BANNER, '''#include "l10n/app_l10n.h"

#include "l10n/l10n_plural.h"

#include <iterator>

namespace {

// One slot per text; a plural text takes two consecutive slots, "one" then "other".
enum Slot : int {
''']
    for name, _ in slots:
        out.append(f'    S_{name},\n')
    out.append('    SlotCount\n};\n')
    for lang, var in (('en', 'kEnglish'), ('fr', 'kFrench')):
        out.append(f'\nconstexpr QStringView {var}[] = {{\n')
        for _, texts in slots:
            out.append(f'    {cpp_string(texts[lang])},\n')
        out.append('};\n')
        out.append(f'static_assert(std::size({var}) == std::size_t(SlotCount));\n')
    out.append('''
} // namespace

AppL10n::AppL10n(QString localeName, Texts texts)
    : localeName_(std::move(localeName)), texts_(texts == Texts::English ? kEnglish : kFrench)
{
}

QString AppL10n::fixed(int slot) const
{
    // The tables are static: the string refers to them instead of copying.
    const QStringView text = texts_[slot];
    return QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size());
}

QString AppL10n::filled(int slot, std::initializer_list<L10nPlaceholders::Arg> args) const
{
    return L10nPlaceholders::fill(texts_[slot], args);
}

int AppL10n::pluralSlot(int slot, int count) const
{
    return L10nPlural::formFor(localeName_, count) == L10nPlural::Form::One ? slot : slot + 1;
}

AppL10nEn::AppL10nEn() : AppL10n(QStringLiteral("en"), Texts::English) {}
AppL10nFr::AppL10nFr() : AppL10n(QStringLiteral("fr"), Texts::French) {}
AppL10nWo::AppL10nWo() : AppL10n(QStringLiteral("wo"), Texts::French) {}
AppL10nBm::AppL10nBm() : AppL10n(QStringLiteral("bm"), Texts::French) {}
AppL10nAr::AppL10nAr() : AppL10n(QStringLiteral("ar"), Texts::French) {}

''')
    for e in entries:
        slot = 'S_' + e['key'] + ('_one' if e['plural'] else '')
        if e['plural']:
            slot = f'pluralSlot({slot}, {e["plural"]})'
        if not e['params']:
            body = f'return fixed({slot});'
        else:
            args = ', '.join('{u"%s", %s}' % (p['name'], p['name']) for p in e['params'])
            body = f'return filled({slot}, {{{args}}});'
        out.append(f'{signature(e, qualified=True)} {{ {body} }}\n')
    return ''.join(out)


def write_probe_header():
    return BANNER + '''#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class AppL10n;

// One key of the catalogue called once: its declaration, the arguments it was given and
// the text it returned. Checks that must cover the whole catalogue iterate these.
struct AppL10nKeyCall {
    struct Param {
        QString name;
        bool isInt = false;
        QString value; // what was passed, as text
    };
    QString key;
    QList<Param> params;
    QString pluralSelector; // empty for a text without plural forms
    QString text;
};

// Calls every key of `l10n` in declaration order. The plural selector receives `count`;
// any other integer parameter receives count + 1000 * (its position + 1); a text parameter
// receives its name between "<" and ">".
QList<AppL10nKeyCall> callEveryAppL10nKey(const AppL10n &l10n, int count);
'''


def write_probe_source(entries):
    # Kept to plain tables and one switch: a statement per key with temporaries would make
    # this file far slower to compile than the catalogue itself.
    text_names = sorted({p['name'] for e in entries for p in e['params'] if p['type'] == 'text'})
    text_index = {n: i for i, n in enumerate(text_names)}
    out = [BANNER, '''#include "l10n/app_l10n_probe.h"

#include "l10n/app_l10n.h"

#include <QtCore/QStringList>

#include <iterator>

namespace {

struct KeyInfo {
    const char *key;
    const char *params; // "name:int,name:text"
    const char *plural;
};

constexpr KeyInfo kKeys[] = {
''']
    for e in entries:
        params = ','.join(f'{p["name"]}:{p["type"]}' for p in e['params'])
        out.append(f'    {{"{e["key"]}", "{params}", "{e["plural"] or ""}"}},\n')
    out.append('};\n\nconst QString kTextArgs[] = {\n')
    for n in text_names:
        out.append(f'    QStringLiteral("<{n}>"),\n')
    out.append('''};

// The integer passed at a position that is not the plural selector.
int otherInt(int count, int position)
{
    return count + 1000 * (position + 1);
}

QString callKey(const AppL10n &l, int index, int count)
{
    switch (index) {
''')
    for i, e in enumerate(entries):
        args = []
        for pos, p in enumerate(e['params']):
            if p['type'] == 'text':
                args.append(f'kTextArgs[{text_index[p["name"]]}]')
            elif p['name'] == e['plural']:
                args.append('count')
            else:
                args.append(f'otherInt(count, {pos})')
        out.append(f'    case {i}: return l.{e["key"]}({", ".join(args)});\n')
    out.append('''    }
    return {};
}

} // namespace

QList<AppL10nKeyCall> callEveryAppL10nKey(const AppL10n &l10n, int count)
{
    QList<AppL10nKeyCall> calls;
    calls.reserve(std::size(kKeys));
    for (int i = 0; i < int(std::size(kKeys)); ++i) {
        AppL10nKeyCall call;
        call.key = QString::fromLatin1(kKeys[i].key);
        call.pluralSelector = QString::fromLatin1(kKeys[i].plural);
        const QStringList params = QString::fromLatin1(kKeys[i].params).split(u',', Qt::SkipEmptyParts);
        for (int pos = 0; pos < params.size(); ++pos) {
            const QString name = params.at(pos).section(u':', 0, 0);
            const bool isInt = params.at(pos).section(u':', 1) == u"int";
            const QString value = !isInt ? u'<' + name + u'>'
                                         : QString::number(name == call.pluralSelector ? count : otherInt(count, pos));
            call.params.append({name, isInt, value});
        }
        call.text = callKey(l10n, i, count);
        calls.append(call);
    }
    return calls;
}
''')
    return ''.join(out)


def write_if_changed(path, content):
    # Unchanged outputs keep their time stamps, so nothing that includes them rebuilds.
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == content:
                return
    except OSError:
        pass
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(content)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--data', required=True, help='folder holding the catalogue data')
    ap.add_argument('--out', required=True, help='folder that receives the generated files')
    args = ap.parse_args()
    try:
        entries = read_catalogue(args.data)
    except CatalogueError as e:
        print(f'catalogue error: {e}', file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, 'app_l10n.h'), write_header(entries))
    write_if_changed(os.path.join(args.out, 'app_l10n.cpp'), write_source(entries))
    write_if_changed(os.path.join(args.out, 'app_l10n_probe.h'), write_probe_header())
    write_if_changed(os.path.join(args.out, 'app_l10n_probe.cpp'), write_probe_source(entries))
    return 0


if __name__ == '__main__':
    sys.exit(main())
