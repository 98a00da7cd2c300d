// Times date detection over a 200 KB French newsletter and over 1,000 typical message
// bodies, both generated here from a fixed seed so that every run sees the same text.
//   bench_detect_dates [newsletter KB] [bodies] [runs]
#include "bench_measure.h"
#include "features/messages/domain/detected_date.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// A fixed Thursday, so resolved years and weekdays do not depend on the day of the run.
const QDateTime kNow(QDate(2026, 4, 2), QTime(10, 0), Qt::LocalTime);

// Sentences of a French newsletter: most hold no date, some hold one of each kind, and
// some hold look-alikes (versions, prices, references) that must be rejected.
const QStringList &sentences()
{
    // Built once, on the first call, and shared by both generators, which pick from it by index.
    // Adding, removing or reordering a sentence therefore changes the generated texts even though
    // the seeds stay the same.
    static const QStringList s{
        QStringLiteral("Bonjour à toutes et à tous, voici les nouvelles de l’équipe pour ce mois-ci."),
        QStringLiteral("Notre assemblée générale aura lieu le 12 mars 2026 à 18h30 dans la grande salle."),
        QStringLiteral("Les inscriptions sont ouvertes jusqu’au vendredi 27/03 à 12:00, ne tardez pas !"),
        QStringLiteral(
            "La version 3.2.1 de l’application corrige plusieurs défauts signalés par les utilisateurs."),
        QStringLiteral("Prix : 12,50 € TTC, frais de port offerts dès 49 € d’achat (réf. 2024/118)."),
        QStringLiteral("Rendez-vous demain à 9h pour la visite du nouveau bâtiment, puis après-demain pour "
                       "l’inauguration."),
        QStringLiteral("Le marché de printemps se tiendra samedi prochain sur la place de la mairie."),
        QStringLiteral("Pensez à consulter notre site https://exemple.test/actualites?page=2 pour le "
                       "programme complet."),
        QStringLiteral(
            "Nous remercions chaleureusement les bénévoles, sans qui rien de tout cela ne serait possible."),
        QStringLiteral(
            "Fermeture exceptionnelle du 1er mai au 8 mai inclus ; réouverture le lundi 11.05.26 à 8h."),
        QStringLiteral(
            "Le concert initialement prévu le 14 février est reporté au 21 June, à la salle des fêtes."),
        QStringLiteral("Vous pouvez nous joindre au 01 23 45 67 89 du lundi au vendredi, de 9h à 17h."),
        QStringLiteral("Aujourd'hui, plus de 1 200 adhérents reçoivent cette lettre chaque semaine."),
        QStringLiteral("Les résultats du concours seront annoncés mercredi à 14:00 sur notre page."),
        QStringLiteral("Merci de vérifier vos coordonnées avant le 31/12/2026 afin de recevoir votre carte."),
        QStringLiteral("Atelier cuisine : jeudi 16 avril, découverte des saveurs d’Asie, places limitées à "
                       "12 personnes."),
        QStringLiteral("Le bilan financier 2025 est disponible en pièce jointe (document v1.2, 14 pages)."),
        QStringLiteral("Pour vous désinscrire, répondez simplement à ce message avec le mot STOP."),
    };
    return s;
}

// Paragraphs of random sentences until the text holds `bytes` bytes of UTF-8.
QString newsletter(qsizetype bytes, quint32 seed)
{
    QRandomGenerator rng(seed);
    QString text;
    qsizetype size = 0;
    int inParagraph = 0;
    // The size is tested before a sentence is added, so the last one may carry the text past the
    // target; a target of 0 gives an empty text.
    while (size < bytes) {
        const QString &s = sentences().at(int(rng.bounded(qsizetype(sentences().size()))));
        text += s;
        // Counted in UTF-8 because the target is in bytes: "é" is one unit in a QString but two
        // bytes here.
        size += s.toUtf8().size();
        // Every fourth sentence closes a paragraph with a blank line; the others are followed by a
        // space.
        if (++inParagraph == 4) {
            text += QStringLiteral("\n\n");
            inParagraph = 0;
        } else {
            text += QLatin1Char(' ');
        }
        size += 1;
    }
    return text;
}

// Typical bodies: a greeting, 3 to 20 sentences (about 0.3 to 2.5 KB), a signature.
QStringList bodies(int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString body = QStringLiteral("Bonjour Camille,\n\n");
        // The upper bound is exclusive: a draw of 0 gives 3 sentences and a draw of 17 gives 20.
        const int n = 3 + int(rng.bounded(18));
        for (int j = 0; j < n; ++j)
            body += sentences().at(int(rng.bounded(qsizetype(sentences().size())))) + QLatin1Char(' ');
        body += QStringLiteral("\n\nBien cordialement,\nDominique Martin\nService communication");
        out.append(body);
    }
    return out;
}

// Takes the list by value, so sorting leaves the caller's order alone. The index is p times the
// size, rounded down: p = 0.99 over 1,000 values reads index 990, the 991st smallest. The cap on
// the last index serves p = 1. The list must hold at least one value.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    bench::zoneAsAUserHasIt();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Arguments go by position, so giving the runs means giving the two before them. Text that is
    // not a number reads as 0. Bodies and runs must be at least 1, since the report divides by the
    // number of messages and takes the smallest and largest samples.
    const int newsletterKb = args.size() > 1 ? args.at(1).toInt() : 200;
    const int bodyCount = args.size() > 2 ? args.at(2).toInt() : 1000;
    const int runs = args.size() > 3 ? args.at(3).toInt() : 15;
    QTextStream out(stdout);

    // The first call also compiles the expressions: timed on its own.
    QElapsedTimer cold;
    cold.start();
    const auto warm = detectDates(QStringLiteral("le 12 mars à 9h"), kNow);
    out << "first call (compiles the expressions): " << cold.nsecsElapsed() / 1e6 << " ms, " << warm.size()
        << " date\n";

    // Widened before multiplying, so a large KB argument does not overflow an int. The text is
    // built once, outside the timed part, and every run scans the same one.
    const QString letter = newsletter(qsizetype(newsletterKb) * 1024, 42);
    std::vector<double> letterMs;
    qsizetype found = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        // Overwritten rather than summed: the figure printed is the count for one scan of the
        // letter.
        found = detectDates(letter, kNow).size();
        // Nanoseconds divided as a double keep the fractions of a millisecond that elapsed() would
        // drop.
        letterMs.push_back(t.nsecsElapsed() / 1e6);
    }
    out << "newsletter: " << letter.toUtf8().size() / 1024 << " KB (" << letter.size() << " UTF-16 units), "
        << found << " dates; median " << bench::median(letterMs) << " ms, min "
        << *std::min_element(letterMs.begin(), letterMs.end()) << " ms over " << runs << " runs\n";

    // Generated ahead of the loops, so neither building the bodies nor measuring their size counts
    // in the times.
    const QStringList mails = bodies(bodyCount, 7);
    qsizetype totalBytes = 0;
    for (const auto &b : mails)
        totalBytes += b.toUtf8().size();
    std::vector<double> perMessageUs;
    std::vector<double> passMs;
    qsizetype mailDates = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer pass;
        pass.start();
        // Reset for each pass, so the printed total covers the bodies once and not once per run.
        mailDates = 0;
        for (const auto &b : mails) {
            QElapsedTimer t;
            t.start();
            mailDates += detectDates(b, kNow).size();
            // Only the last pass keeps a time per message, so the percentiles rest on one value
            // per body, taken after the earlier passes have run.
            if (r == runs - 1)
                perMessageUs.push_back(t.nsecsElapsed() / 1e3);
        }
        // The pass time also includes the small cost of the inner timers, as they run inside it.
        passMs.push_back(pass.nsecsElapsed() / 1e6);
    }
    // The mean comes from the median pass, while the median, p99 and max per message come from the
    // last pass alone. With 1,000 bodies, a median pass of 50 ms gives 50 * 1000 / 1000 = 50 us
    // per message.
    out << "bodies: " << mails.size() << " messages, " << totalBytes / mails.size() << " bytes on average, "
        << mailDates << " dates; all of them: median " << bench::median(passMs) << " ms over " << runs
        << " runs; per message: mean " << bench::median(passMs) * 1000.0 / double(mails.size())
        << " us, median " << bench::median(perMessageUs) << " us, p99 " << percentile(perMessageUs, 0.99)
        << " us, max " << *std::max_element(perMessageUs.begin(), perMessageUs.end()) << " us\n";
    return 0;
}
