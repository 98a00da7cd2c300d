// The only QTextDocument that ever holds untrusted HTML. Whatever the markup names, it never
// reads a local file (file:, bare paths, qrc:), decodes data: images within a size cap, and
// fetches http(s) images only once they are allowed for this document, through a network
// manager of its own that sends no cookies and no credentials, with a byte cap and a time-out.
#pragma once

#include <QColor>
#include <QImage>
#include <QSet>
#include <QTextDocument>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace kit {

class SafeTextDocument : public QTextDocument {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxImageBytes = 5 * 1024 * 1024; // encoded, data: and remote alike
        qint64 maxImagePixels = 4096LL * 4096;  // decoded
        int maxImageSide = 8192;                // decoded, either side
        // The size an image may be drawn at, either side, whatever the markup asks: a claim
        // the text layout cannot hold leaves the whole body blank.
        int maxDrawnSide = 2048;
        // ... and at most this many times its own size, either side (below kSmallSide, any).
        int maxUpscale = 16;
        int remoteTimeoutMs = 15000;
        int maxRemoteImages = 200; // per document
    };
    enum class Source { Refused, Data, Remote };

    explicit SafeTextDocument(QObject *parent = nullptr);
    SafeTextDocument(const Limits &limits, QObject *parent);
    ~SafeTextDocument() override;

    // Cleans the HTML (see HtmlCleaner) and shows it; the only way in for mail.
    void setUntrustedHtml(const QString &html);

    // The colour of the links the mail does not colour itself, in the content set from now on
    // and, at once, in the content shown (a theme switch does not parse the mail again).
    void setLinkColour(const QColor &colour);

    // The user's consent to fetch this document's remote images; given, the images of the
    // current content are fetched as the layout asks for them.
    void setRemoteImagesAllowed(bool allowed);
    bool remoteImagesAllowed() const { return remoteAllowed_; }

    // Which way a resource name may be loaded.
    static Source classify(const QUrl &url);
    // The image of a data: URL, or a null image when it is not one or breaks a limit.
    static QImage decodeDataImage(const QUrl &url, const Limits &limits);

    // Whether the current content shows an image from the network (fetched or not).
    bool hasRemoteImages() const;

    // The remote URLs requested so far, in order.
    QList<QUrl> requestedUrls() const { return requested_; }
    // The bytes of remote images taken from the network so far.
    qint64 remoteBytesRead() const { return bytesRead_; }

Q_SIGNALS:
    // A remote image arrived and the layout was refreshed.
    void remoteImageLoaded(const QUrl &url);
    // Every remote request started so far has ended (loaded, refused, failed or timed out).
    void remoteImagesSettled();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void fetch(const QUrl &url);
    void recolourLinks(const QColor &from, const QColor &to);
    void finish(QNetworkReply *reply, const QByteArray &bytes);
    QNetworkAccessManager *network();
    // Gives the images of these names the given size, whatever the markup declared.
    void fitImagesTo(const QSet<QString> &names, QSize size);
    // Brings every image's drawn size within maxDrawnSide and maxUpscale, keeping its shape.
    void capDrawnSizes();
    // The decoded size of the image of that name; invalid while it is not known.
    QSize naturalSize(const QString &name);
    // Up to this many pixels a side, a picture may be drawn at any size (spacers, bullets).
    static constexpr int kSmallSide = 256;

    Limits limits_;
    QColor linkColour_;
    // The colour the links of the content shown were given (by us or by Qt's default).
    QColor shownLinkColour_;
    bool remoteAllowed_ = false;
    QNetworkAccessManager *network_ = nullptr;
    QList<QUrl> requested_;
    QSet<QUrl> started_;
    int pending_ = 0;
    qint64 bytesRead_ = 0;
};

} // namespace kit
