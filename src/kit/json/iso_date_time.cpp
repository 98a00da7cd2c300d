#include "kit/json/iso_date_time.h"

#include <QTimeZone>

namespace {

// Reads the text left to right: every date of every model goes through here, so there is no
// pattern engine in the way. Accepts exactly
//   YYYY-MM-DD or YYYYMMDD, then [(T|t| )hh:mm[:ss[(.|,)f{1,9}]]] [blanks] [Z|z|(+|-)hh[[:]mm]]
// optionally followed by one line feed, digits being ASCII ones.
class Reader {
public:
    explicit Reader(QStringView text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    bool peek(char c, qsizetype ahead = 0) const
    {
        return pos_ + ahead < text_.size() && text_.at(pos_ + ahead) == QLatin1Char(c);
    }
    bool digitAt(qsizetype ahead) const
    {
        if (pos_ + ahead >= text_.size())
            return false;
        const char16_t c = text_.at(pos_ + ahead).unicode();
        return c >= u'0' && c <= u'9';
    }
    bool accept(char c)
    {
        if (!peek(c))
            return false;
        ++pos_;
        return true;
    }
    // A number of exactly `count` digits, or nothing (and nothing read).
    std::optional<int> number(int count)
    {
        for (int i = 0; i < count; ++i)
            if (!digitAt(i))
                return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i)
            value = value * 10 + (text_.at(pos_++).unicode() - u'0');
        return value;
    }
    // Up to `most` digits; the count read is returned through `count`.
    int digits(int most, int &count)
    {
        int value = 0;
        count = 0;
        while (count < most && digitAt(0)) {
            value = value * 10 + (text_.at(pos_++).unicode() - u'0');
            ++count;
        }
        return value;
    }
    void skipBlanks()
    {
        while (pos_ < text_.size()) {
            const char16_t c = text_.at(pos_).unicode();
            if (c != u' ' && (c < u'\t' || c > u'\r'))
                return;
            ++pos_;
        }
    }
    qsizetype pos() const { return pos_; }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

} // namespace

std::optional<QDateTime> IsoDateTime::parse(const QString &text)
{
    Reader in(text);
    const std::optional<int> year = in.number(4);
    if (!year)
        return std::nullopt;
    // YYYY-MM-DD, or the compact YYYYMMDD that vCard files use.
    const bool dashed = in.accept('-');
    const std::optional<int> month = in.number(2);
    if (!month || (dashed && !in.accept('-')))
        return std::nullopt;
    const std::optional<int> day = in.number(2);
    if (!day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;

    int hour = 0;
    int minute = 0;
    int second = 0;
    int msecs = 0;
    // A time needs its separator, its hours and its minutes; otherwise what follows the date
    // may only be blanks and a zone.
    if ((in.peek('T') || in.peek('t') || in.peek(' ')) && in.digitAt(1) && in.digitAt(2) && in.peek(':', 3)
        && in.digitAt(4) && in.digitAt(5)) {
        in.accept(' ') || in.accept('T') || in.accept('t');
        hour = *in.number(2);
        in.accept(':');
        minute = *in.number(2);
        if (in.peek(':') && in.digitAt(1) && in.digitAt(2)) {
            in.accept(':');
            second = *in.number(2);
            if ((in.peek('.') || in.peek(',')) && in.digitAt(1)) {
                in.accept('.') || in.accept(',');
                // Sub-millisecond digits are dropped: instants are kept to the millisecond.
                int count = 0;
                const int head = in.digits(3, count);
                msecs = count == 1 ? head * 100 : count == 2 ? head * 10 : head;
                int rest = 0;
                in.digits(6, rest);
            }
        }
    }
    const QTime time(hour, minute, second, msecs);
    if (!time.isValid())
        return std::nullopt;

    in.skipBlanks();
    std::optional<qint64> offsetMs;
    if (in.accept('Z') || in.accept('z')) {
        offsetMs = 0;
    } else if (in.peek('+') || in.peek('-')) {
        const int sign = in.peek('-') ? -1 : 1;
        in.accept('+') || in.accept('-');
        const std::optional<int> hours = in.number(2);
        if (!hours)
            return std::nullopt;
        int minutes = 0;
        if (in.digitAt(0) && in.digitAt(1))
            minutes = *in.number(2);
        else if (in.peek(':') && in.digitAt(1) && in.digitAt(2) && in.accept(':'))
            minutes = *in.number(2);
        if (*hours > 23 || minutes > 59)
            return std::nullopt;
        offsetMs = sign * (*hours * 3600LL + minutes * 60LL) * 1000LL;
    }
    // The end of the text, or a last line feed before it.
    if (!in.atEnd() && !(in.peek('\n') && in.pos() + 1 == text.size()))
        return std::nullopt;

    if (offsetMs)
        return QDateTime(date, time, QTimeZone::utc()).addMSecs(-*offsetMs);
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

QString IsoDateTime::write(const QDateTime &value)
{
    return value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

kit::OrderedJson IsoDateTime::toJson(const std::optional<QDateTime> &value)
{
    if (!value || !value->isValid())
        return nullptr;
    return write(*value);
}
