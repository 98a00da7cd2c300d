/*
 * Gathers month and day names from the catalogue into lists and formats short date strings. The
 * lists are made anew at each call and start at index 0 with January or Monday, while QDate
 * numbers both from 1, so 1 has to be taken off before a lookup.
 */
#include "features/calendar/presentation/calendar_texts.h"

#include <QDate>

QStringList nomsDeMois(const AppL10n &t)
{
    return {t.calendarMonthJanuary(), t.calendarMonthFebruary(), t.calendarMonthMarch(),
            t.calendarMonthApril(),   t.calendarMonthMay(),      t.calendarMonthJune(),
            t.calendarMonthJuly(),    t.calendarMonthAugust(),   t.calendarMonthSeptember(),
            t.calendarMonthOctober(), t.calendarMonthNovember(), t.calendarMonthDecember()};
}

QStringList abreviationsDeMois(const AppL10n &t)
{
    return {t.calendarMoisAbrJan(), t.calendarMoisAbrFev(),  t.calendarMoisAbrMar(),  t.calendarMoisAbrAvr(),
            t.calendarMoisAbrMai(), t.calendarMoisAbrJuin(), t.calendarMoisAbrJuil(), t.calendarMoisAbrAout(),
            t.calendarMoisAbrSep(), t.calendarMoisAbrOct(),  t.calendarMoisAbrNov(),  t.calendarMoisAbrDec()};
}

QString monthAndDay(const AppL10n &t, const QDate &day)
{
    // value() returns an empty string for an index out of range, so an invalid date, whose month
    // is 0, does not stop the program here.
    return abreviationsDeMois(t).value(day.month() - 1) + QLatin1Char(' ') + QString::number(day.day());
}

QStringList initialesDeJours(const AppL10n &t)
{
    return {t.calendarJourInitialeLun(), t.calendarJourInitialeMar(), t.calendarJourInitialeMer(),
            t.calendarJourInitialeJeu(), t.calendarJourInitialeVen(), t.calendarJourInitialeSam(),
            t.calendarJourInitialeDim()};
}

QStringList nomsDeJours(const AppL10n &t)
{
    return {t.calendarJourLundi(),    t.calendarJourMardi(),  t.calendarJourMercredi(), t.calendarJourJeudi(),
            t.calendarJourVendredi(), t.calendarJourSamedi(), t.calendarJourDimanche()};
}

QString two(int n)
{
    // 7 gives "07"; 123 stays "123", as the width is a minimum.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString dayKey(const QDate &day)
{
    // 5 March 2025 gives "2025-3-5". Such keys do not sort by date: "2025-10-1" comes before
    // "2025-9-1" as text.
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}
