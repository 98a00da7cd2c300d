/*
 * Pins down the texts a signature model writes and reads. toHtml() gives the stored form: a marker
 * comment holding the model as JSON, a line feed, then the HTML of renderHtml(); parse() takes the
 * model back out of that comment. Table tests compare whole strings or fragments for layouts, logo
 * sizes, escaping and refused input, with golden files for the full stored form. A seeded random
 * run then checks that parse() undoes toHtml(). Many expectations are exact, so a changed key
 * order, style or space in the model's output fails here.
 */
#include "features/settings/domain/signature_model.h"

#include "support/optional_metatypes.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

// QTest keeps table cells as QVariant, so a type used in addColumn() and QFETCH has to be known to
// the meta-type system.
Q_DECLARE_METATYPE(SignatureModel)
Q_DECLARE_METATYPE(std::optional<SignatureModel>)
Q_DECLARE_METATYPE(SignatureLayout)

namespace {

// The tests set the logo's width and height on the model by hand, so sizes such as 300x100 are
// independent of the image held in this URI.
const QString kLogo = QStringLiteral(
    "data:image/"
    "png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==");

// Fills the texts and the logo but leaves accentColor at its default. The "&" in the company name
// makes the golden files cover escaping as well.
SignatureModel fullModel(SignatureLayout layout)
{
    SignatureModel m;
    m.fullName = QStringLiteral("Camille Durand");
    m.jobTitle = QStringLiteral("Head of Sales");
    m.company = QStringLiteral("Durand & Fils");
    m.phone = QStringLiteral("+33 1 23 45 67 89");
    m.email = QStringLiteral("camille@durand.test");
    m.website = QStringLiteral("durand.test");
    m.logoDataUri = kLogo;
    m.logoWidth = 300;
    m.logoHeight = 100;
    m.layout = layout;
    return m;
}

// A file that can't be opened yields a text naming it, so the comparison in the caller fails with
// a readable cause instead of against an empty string.
QString golden(const QString &name)
{
    QFile file(QStringLiteral(RZ_GOLDEN_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden file %1>").arg(name);
    QString text = QString::fromUtf8(file.readAll());
    // With an empty model nothing is rendered after the marker, so the stored form itself ends in
    // a line feed. Chopping it from an "empty" file would remove expected output, which is why
    // those names are excluded.
    if (text.endsWith(QLatin1Char('\n')) && !name.startsWith(QLatin1String("empty")))
        text.chop(1); // the file's own last line end
    return text;
}

QString storedWith(const QString &json)
{
    // The paragraph after the marker stands for rendered HTML. The expected models in
    // parsing_data() hold nothing from it, so parse() has to take its values from the JSON alone.
    return QStringLiteral("<!--velbomail-signature:") + json + QStringLiteral("-->\n<p>ignored</p>");
}

// Texts that stress the stored form: the comment end, quotes, emoji, escapes, blanks.
const QStringList kPieces = {QStringLiteral("-->"), QStringLiteral("\""),     QStringLiteral("'"),
                             QStringLiteral("😀"),   QStringLiteral("\\"),     QStringLiteral("\n"),
                             QStringLiteral(" "),   QStringLiteral("<b>"),    QStringLiteral("&amp;"),
                             QStringLiteral("é"),   QStringLiteral("\u0001"), QStringLiteral("--"),
                             QStringLiteral(">"),   QStringLiteral("Ana"),    QStringLiteral("\u00a0"),
                             QStringLiteral("%1"),  QStringLiteral("\u2028"), QStringLiteral("-->-->")};

// Joins 0 to 4 pieces, repeats allowed. Pieces can also form a comment end across their border:
// "--" followed by ">" gives "-->", a case the single pieces don't show.
QString randomText(QRandomGenerator &random)
{
    QString text;
    const int count = random.bounded(5);
    for (int i = 0; i < count; ++i)
        text += kPieces.at(random.bounded(int(kPieces.size())));
    return text;
}

} // namespace

// Has no fields: each test builds its own models, so the tests don't depend on the order they run
// in. A slot ending in _data fills the table for the slot of the same name without that ending.
class SignatureModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedFormMatchesGolden_data()
    {
        QTest::addColumn<SignatureModel>("model");
        QTest::addColumn<QString>("file");
        QTest::newRow("classic, 300x100 logo") << fullModel(SignatureLayout::classic) << "classic.html";
        QTest::newRow("card, 300x100 logo") << fullModel(SignatureLayout::card) << "card.html";
        // The model of this row still carries the logo; it is the minimal layout that doesn't draw
        // it, as the "minimal with only a logo" row of rendering_data() also shows.
        QTest::newRow("minimal, logo left out") << fullModel(SignatureLayout::minimal) << "minimal.html";
        QTest::newRow("empty model") << SignatureModel{} << "empty.html";
    }
    void storedFormMatchesGolden()
    {
        QFETCH(SignatureModel, model);
        QFETCH(QString, file);
        QCOMPARE(model.toHtml(), golden(file));
    }

    // Expected sizes follow from a maximum width of 84 in classic and 120 in card. A wider logo is
    // scaled down in proportion: 300x100 becomes 84 wide and 100 * 84 / 300 = 28 high, or 120 by
    // 40 in card.
    void logoSizes_data()
    {
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<std::optional<int>>("height");
        QTest::addColumn<SignatureLayout>("layout");
        QTest::addColumn<QString>("expected");
        using L = SignatureLayout;
        // arg(w) replaces both places of %1 at once, so the attribute and the style are held to
        // the same width; arg(h) then does the same for %2.
        const auto sized = [](int w, int h) {
            return QStringLiteral("width=\"%1\" height=\"%2\" style=\"width:%1px;height:%2px;").arg(w).arg(h);
        };
        // Without a known size no height can be worked out, so the HTML gives the width alone and
        // limits the height by style, leaving out the height attribute.
        const auto unsized = [](int w, int maxH) {
            return QStringLiteral("width=\"%1\" style=\"width:%1px;max-height:%2px;").arg(w).arg(maxH);
        };
        QTest::newRow("300x100 classic")
            << std::optional(300) << std::optional(100) << L::classic << sized(84, 28);
        QTest::newRow("300x100 card")
            << std::optional(300) << std::optional(100) << L::card << sized(120, 40);
        QTest::newRow("50x20 classic, never enlarged")
            << std::optional(50) << std::optional(20) << L::classic << sized(50, 20);
        QTest::newRow("50x20 card") << std::optional(50) << std::optional(20) << L::card << sized(50, 20);
        // In proportion the height would be 1 * 120 / 1000 = 0.12, which as a whole number would
        // be 0 and hide the logo, hence the lower limit of 1.
        QTest::newRow("1000x1 card, height raised to 1")
            << std::optional(1000) << std::optional(1) << L::card << sized(120, 1);
        QTest::newRow("no size classic")
            << std::optional<int>() << std::optional<int>() << L::classic << unsized(84, 84);
        QTest::newRow("no size card")
            << std::optional<int>() << std::optional<int>() << L::card << unsized(120, 60);
        // A zero width can't serve as a divisor for scaling. The pair then counts as unknown, and
        // the given height of 10 is dropped with it.
        QTest::newRow("zero width") << std::optional(0) << std::optional(10) << L::classic << unsized(84, 84);
    }
    void logoSizes()
    {
        QFETCH(std::optional<int>, width);
        QFETCH(std::optional<int>, height);
        QFETCH(SignatureLayout, layout);
        QFETCH(QString, expected);
        SignatureModel m;
        m.logoDataUri = kLogo;
        m.logoWidth = width;
        m.logoHeight = height;
        m.layout = layout;
        // Looks for a fragment because the markup around the logo differs between the layouts. The
        // whole HTML is printed on failure, as the fragment alone wouldn't tell which size was
        // written.
        QVERIFY2(m.renderHtml().contains(expected), qPrintable(m.renderHtml()));
    }

    void rendering_data()
    {
        QTest::addColumn<SignatureModel>("model");
        QTest::addColumn<QString>("expected");
        // Chooses the kind of comparison: true looks for the expected text inside the HTML, false
        // requires the whole HTML to equal it. False does not mean that the text must be absent.
        QTest::addColumn<bool>("contains");
        SignatureModel base;
        // Minimal gives the shortest HTML, which keeps the exact expectations readable. Rows about
        // other layouts override it through the same Changes.
        base.layout = SignatureLayout::minimal;
        const auto with = [&base](SignatureModel::Changes c) { return base.copyWith(c); };
        // An accent colour is not content: with blank texts and no logo the result is the empty
        // string, without even the wrapping div.
        QTest::newRow("blank texts render nothing")
            << with({.fullName = "  ", .jobTitle = "\t", .accentColor = "#123456"}) << QString() << false;
        QTest::newRow("name is escaped")
            << with({.fullName = "A & <B>"}) << "<strong style=\"color:#201F1E;\">A &amp; &lt;B&gt;</strong>"
            << true;
        // The address is trimmed first, then escaped for use inside a double-quoted attribute. An
        // unescaped quote would end the href early.
        QTest::newRow("attribute quotes are escaped")
            << with({.email = " o'h\"a@x.test "}) << "href=\"mailto:o&#39;h&quot;a@x.test\"" << true;
        QTest::newRow("website without scheme")
            << with({.website = " example.test "}) << "href=\"https://example.test\"" << true;
        QTest::newRow("website with http")
            << with({.website = "http://example.test"}) << "href=\"http://example.test\"" << true;
        QTest::newRow("scheme in capitals gets https")
            << with({.website = "HTTP://Example.test"}) << "href=\"https://HTTP://Example.test\"" << true;
        QTest::newRow("website link text as typed, trimmed")
            << with({.website = " a<b.test "}) << ">a&lt;b.test</a>" << true;
        QTest::newRow("lower-case accent keeps its case")
            << with({.email = "a@x.test", .accentColor = "#abcdef"}) << "color:#abcdef;" << true;
        QTest::newRow("accent with blanks used trimmed")
            << with({.email = "a@x.test", .accentColor = " #ABCDEF "}) << "color:#ABCDEF;" << true;
        // This fallback belongs to rendering. The model keeps the text it was given, and
        // parsing_data() expects "red" to come back as "red".
        QTest::newRow("colour name falls back")
            << with({.email = "a@x.test", .accentColor = "red"}) << "color:#0F6CBD;" << true;
        QTest::newRow("five digits fall back")
            << with({.email = "a@x.test", .accentColor = "#12345"}) << "color:#0F6CBD;" << true;
        // A logo alone makes the model non-empty, so the wrapper is written even though the
        // minimal layout has nothing to put in it. Compare the first row, where blank texts give
        // no wrapper.
        QTest::newRow("minimal with only a logo")
            << with({.logoDataUri = kLogo}) << "<div style=\"font-family:Segoe UI,Arial,sans-serif;\"></div>"
            << false;
        QTest::newRow("minimal joins with middle dots")
            << with({.fullName = "Ana", .jobTitle = "CEO", .company = "Co", .phone = "1", .email = "a@x.test"})
            << "<div style=\"font-family:Segoe UI,Arial,sans-serif;\"><div "
               "style=\"font-size:13px;color:#605E5C;\">"
               "<strong style=\"color:#201F1E;\">Ana</strong> &middot; CEO &middot; Co</div><div "
               "style=\"font-size:"
               "12px;color:#605E5C;padding-top:2px;\">1 &middot; <a href=\"mailto:a@x.test\" "
               "style=\"color:#0F6CBD;"
               "text-decoration:none;\">a@x.test</a></div></div>"
            << false;
        // The fragment runs to the closing table tag, so it matches only if nothing stands in the
        // identity cell.
        QTest::newRow("classic with only a logo has an empty identity cell")
            << with({.logoDataUri = kLogo, .layout = SignatureLayout::classic})
            << "border-left:3px solid #0F6CBD;\"></td></tr></table>" << true;
        QTest::newRow("card without a name has no accent bar")
            << with({.company = "Co", .layout = SignatureLayout::card})
            << "<table cellpadding=\"0\" cellspacing=\"0\" border=\"0\" "
               "style=\"border-collapse:collapse;font-family:"
               "Segoe UI,Arial,sans-serif;\"><tr><td><div "
               "style=\"font-size:13px;font-weight:600;color:#0F6CBD;"
               "line-height:1.4;\">Co</div></td></tr></table>"
            << false;
    }
    void rendering()
    {
        QFETCH(SignatureModel, model);
        QFETCH(QString, expected);
        QFETCH(bool, contains);
        const QString html = model.renderHtml();
        if (contains)
            QVERIFY2(html.contains(expected), qPrintable(html));
        else
            QCOMPARE(html, expected);
    }

    void emptiness()
    {
        SignatureModel blank;
        blank.fullName = QStringLiteral("   ");
        // U+3000 is a space to QString::trimmed(), but U+FEFF is a format character that it leaves
        // in place. Blankness in the model therefore has to be wider than what trimmed() removes.
        blank.website = QStringLiteral("\u3000\ufeff");
        QVERIFY(blank.isEmpty());
        for (SignatureLayout layout :
             {SignatureLayout::classic, SignatureLayout::card, SignatureLayout::minimal})
            QCOMPARE(blank.copyWith({.layout = layout}).renderHtml(), QString());
        QVERIFY(blank.copyWith({.logoDataUri = QString()}).isEmpty()); // an empty logo text is no logo
        // A logo is content by itself, while a present but empty logo text is not.
        QVERIFY(!blank.copyWith({.logoDataUri = kLogo}).isEmpty());
    }

    void parsing_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<SignatureModel>>("expected");
        // Starts from the default model, so a row names just the fields its JSON sets, and keys
        // missing from the JSON are expected to come back as defaults.
        const auto model = [](SignatureModel::Changes c) {
            return std::optional(SignatureModel{}.copyWith(c));
        };
        const std::optional<SignatureModel> none;
        QTest::newRow("absent") << std::optional<QString>() << none;
        QTest::newRow("html without marker") << std::optional<QString>("<p>Me</p>") << none;
        QTest::newRow("marker without end")
            << std::optional(QStringLiteral("<!--velbomail-signature:{\"fullName\":\"A\"}")) << none;
        QTest::newRow("array in place of the object") << std::optional(storedWith("[1,2]")) << none;
        QTest::newRow("malformed json") << std::optional(storedWith("{\"fullName\":")) << none;
        // One value of the wrong type makes the whole text unreadable as a model, here and in the
        // three rows below. The layout is the exception: an unknown or non-text layout becomes
        // classic and the rest is kept.
        QTest::newRow("fullName is a number") << std::optional(storedWith("{\"fullName\":3}")) << none;
        QTest::newRow("logo is a number") << std::optional(storedWith("{\"logo\":3}")) << none;
        QTest::newRow("logoW is text") << std::optional(storedWith("{\"logoW\":\"3\"}")) << none;
        QTest::newRow("accent is false") << std::optional(storedWith("{\"accent\":false}")) << none;
        QTest::newRow("leading blank lines")
            << std::optional(QStringLiteral("\n \n\t") + storedWith("{\"fullName\":\"A\"}"))
            << model({.fullName = "A"});
        QTest::newRow("layout in capitals is classic") << std::optional(storedWith("{\"layout\":\"CARD\"}"))
                                                       << model({.layout = SignatureLayout::classic});
        QTest::newRow("layout not a string is classic")
            << std::optional(storedWith("{\"layout\":7}")) << model({.layout = SignatureLayout::classic});
        QTest::newRow("card layout") << std::optional(storedWith("{\"layout\":\"card\"}"))
                                     << model({.layout = SignatureLayout::card});
        // Fractions are cut towards zero, so -3.9 gives -3 and not -4. Negative sizes survive
        // parsing; rejecting them is not the parser's part.
        QTest::newRow("fractional width truncated")
            << std::optional(storedWith("{\"logoW\":120.7,\"logoH\":-3.9}"))
            << model({.logoWidth = 120, .logoHeight = -3});
        // A JSON null counts as a missing key, unlike false, which has the wrong type and refuses
        // the whole model.
        QTest::newRow("missing accent is the default")
            << std::optional(storedWith("{\"accent\":null}")) << model({.accentColor = "#0F6CBD"});
        QTest::newRow("invalid accent kept as stored")
            << std::optional(storedWith("{\"accent\":\"red\"}")) << model({.accentColor = "red"});
        QTest::newRow("escaped comment end decodes back")
            << std::optional(storedWith("{\"company\":\"a--\\u003eb\"}")) << model({.company = "a-->b"});
        // Trimming takes place when rendering, so the stored blanks must come back. The empty logo
        // is expected as a present, empty text.
        QTest::newRow("untrimmed texts stay untrimmed")
            << std::optional(storedWith("{\"phone\":\" 1 \",\"logo\":\"\"}"))
            << model({.phone = " 1 ", .logoDataUri = ""});
    }
    void parsing()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<SignatureModel>, expected);
        const std::optional<SignatureModel> parsed = SignatureModel::parse(stored);
        // Comparing presence first makes the dereferences below valid: if one side were empty, the
        // test would already have returned here.
        QCOMPARE(parsed.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*parsed == *expected);
    }

    // Every model comes back from its stored form, whatever its texts hold.
    void storedFormRoundTrips()
    {
        // A fixed seed gives the same 400 models in each run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        for (int i = 0; i < 400; ++i) {
            SignatureModel m;
            m.fullName = randomText(random);
            m.jobTitle = randomText(random);
            m.company = randomText(random);
            m.phone = randomText(random);
            m.email = randomText(random);
            m.website = randomText(random);
            // Covers the three states of the optional logo: 0 leaves it unset, 1 sets an empty
            // text, 2 sets a URI with random text behind it.
            const int logo = random.bounded(3);
            if (logo == 1)
                m.logoDataUri = QString();
            else if (logo == 2)
                m.logoDataUri = kLogo + randomText(random);
            // Draws from -5 to 1999, so zero and negative sizes have to survive storage too. In
            // about half of the rounds the field stays unset.
            if (random.bounded(2))
                m.logoWidth = random.bounded(-5, 2000);
            if (random.bounded(2))
                m.logoHeight = random.bounded(-5, 2000);
            // Relies on the three layouts being numbered 0 to 2; a fourth layout would need a
            // wider range to be covered.
            m.layout = SignatureLayout(random.bounded(3));
            m.accentColor = random.bounded(2) ? randomText(random) : QStringLiteral("#a0B1c2");
            const QString stored = m.toHtml();
            const std::optional<SignatureModel> back = SignatureModel::parse(stored);
            QVERIFY2(back.has_value(), qPrintable(stored));
            QVERIFY2(*back == m, qPrintable(stored));
            // Recipients never get the model: the HTML after the marker holds no JSON.
            QVERIFY(!m.renderHtml().contains(QStringLiteral("velbomail-signature")));
        }
    }

    // Fixes the key order and the raw form of non-ASCII text. Unset logo sizes leave out their
    // keys, an empty logo text keeps its key, and the invalid accent "teal" is stored as given.
    void storedFormIsByteExactWithoutCommentEnd()
    {
        SignatureModel m;
        m.fullName = QStringLiteral("Zoé \"Z\" 😀");
        m.logoDataUri = QString();
        m.accentColor = QStringLiteral("teal");
        QCOMPARE(m.toHtml(),
                 QStringLiteral("<!--velbomail-signature:{\"fullName\":\"Zoé \\\"Z\\\" 😀\",\"jobTitle\":"
                                "\"\",\"company\":\"\",\"phone\":\"\",\"email\":\"\",\"website\":\"\","
                                "\"logo\":\"\",\"layout\":\"classic\",\"accent\":\"teal\"}-->\n")
                     + m.renderHtml());
        // An unescaped "-->" inside the JSON would end the HTML comment early and spill the rest
        // of the model into the visible signature.
        m.fullName = QStringLiteral("a-->b");
        QVERIFY(
            m.toHtml().startsWith(QStringLiteral("<!--velbomail-signature:{\"fullName\":\"a--\\u003eb\",")));
    }

    void copyWithClearLogoWins()
    {
        const SignatureModel m = fullModel(SignatureLayout::card);
        // The same Changes both set and clear the logo. Clearing has to win and take the sizes
        // with it, since sizes without a logo would describe nothing.
        const SignatureModel cleared = m.copyWith(
            {.logoDataUri = kLogo, .logoWidth = 5, .logoHeight = 6, .clearLogo = true});
        QVERIFY(!cleared.logoDataUri && !cleared.logoWidth && !cleared.logoHeight);
        QCOMPARE(cleared.fullName, m.fullName);
        // An empty Changes must leave each compared field as it was, so an unset change means
        // "keep" and not "reset to default".
        QVERIFY(m.copyWith({}) == m);
    }
};

// Runs with a QCoreApplication and no GUI, so the model has to do its work without fonts or a
// screen. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(SignatureModelTest)
#include "signature_model_test.moc"
