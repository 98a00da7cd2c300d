/*
 * Copies the text into a new string piece by piece, swapping in a value wherever a brace pair
 * encloses a known name. `done` marks the end of what has been copied or replaced, `open` the
 * brace being examined.
 */
#include "l10n/l10n_placeholders.h"

QString L10nPlaceholders::fill(QStringView text, std::initializer_list<Arg> args)
{
    QString out;
    out.reserve(text.size() + 16 * qsizetype(args.size()));
    qsizetype done = 0;
    qsizetype open = text.indexOf(u'{');
    while (open >= 0) {
        const qsizetype close = text.indexOf(u'}', open + 1);
        // An unclosed brace ends the search; the tail, brace included, is copied below.
        if (close < 0)
            break;
        const QStringView name = text.sliced(open + 1, close - open - 1);
        const Arg *match = nullptr;
        for (const Arg &arg : args) {
            if (arg.name == name) {
                match = &arg;
                break;
            }
        }
        // In "{a {n}" the first try reads the name "a {n"; the retry then finds "n".
        if (match) {
            out += text.sliced(done, open - done);
            if (match->isNumber)
                out += QString::number(match->number);
            else
                out += match->text;
            done = close + 1;
            open = text.indexOf(u'{', done);
        } else {
            // Not a parameter: keep the brace and look for the next one after it.
            open = text.indexOf(u'{', open + 1);
        }
    }
    out += text.sliced(done);
    return out;
}
