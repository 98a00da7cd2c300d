// The structured signature behind an account's stored signature HTML: the stored text opens
// with a marker comment holding this model as JSON, so the editor can read its form back,
// followed by the HTML that mail readers show (which never holds the JSON).
#pragma once

#include <QString>

#include <optional>

enum class SignatureLayout { classic, card, minimal };

class SignatureModel {
public:
    static inline const QString defaultAccent = QStringLiteral("#0F6CBD");

    QString fullName;
    QString jobTitle;
    QString company;
    QString phone;
    QString email;
    QString website;
    std::optional<QString> logoDataUri;
    std::optional<int> logoWidth;
    std::optional<int> logoHeight;
    SignatureLayout layout = SignatureLayout::classic;
    QString accentColor = defaultAccent;

    // The model of a stored signature; nothing for any text that is not one (never throws).
    static std::optional<SignatureModel> parse(const std::optional<QString> &stored);

    // The stored form: marker, compact JSON, "-->", a line feed, then renderHtml().
    QString toHtml() const;
    // The HTML alone; empty when the model is empty.
    QString renderHtml() const;
    // No identity text (after trimming) and no logo; layout and accent do not count.
    bool isEmpty() const;
    bool hasLogo() const { return logoDataUri && !logoDataUri->isEmpty(); }

    struct Changes {
        std::optional<QString> fullName, jobTitle, company, phone, email, website;
        std::optional<QString> logoDataUri;
        std::optional<int> logoWidth, logoHeight;
        bool clearLogo = false;
        std::optional<SignatureLayout> layout;
        std::optional<QString> accentColor;
    };
    // Unset members keep the current value; clearLogo drops the logo and its size whatever
    // else is given.
    SignatureModel copyWith(const Changes &changes) const;

    static QString layoutName(SignatureLayout layout);

    bool operator==(const SignatureModel &) const = default;

private:
    QString safeColor() const;
    QString identityBlock() const;
    QString logoImg(int maxWidth, int maxHeight) const;
    int logoDisplayWidth(int maxWidth, int maxHeight) const;
    QString emailLink() const;
    QString websiteLink() const;
    QString classic() const;
    QString card() const;
    QString minimal() const;
};
