#include "core/document/package/SettingsReadingError.h"

#include "core/document/job/Framework.h"
#include "core/document/job/QuotedText.h"
#include "platform/StringFormat.h"

namespace kestrom {

const QString SettingsReadingError::domain = QStringLiteral("Kestrom.SettingsReadingError");

namespace {

// Texts a document supplies can be of any length; a message shows at most
// this many characters of each, the last being an ellipsis.
constexpr qsizetype maximumShownLength = 64;

QList<platform::FormatArgument> arguments(const QStringList& texts) {
    QList<platform::FormatArgument> list;
    for (const QString& text : texts) {
        list.append(QuotedText::shortened(text, maximumShownLength));
    }
    return list;
}

} // namespace

SettingsReadingError::SettingsReadingError(Case c, QStringList payload)
    : LocalizableError(domain, qint64(c)), m_case(c), m_payload(std::move(payload)) {}

SettingsReadingError
SettingsReadingError::documentWasMadeOnHigherVersionApp(const QString& minimumVersion,
                                                        const QString& appVersion) {
    return SettingsReadingError(Case::documentWasMadeOnHigherVersionApp,
                                {minimumVersion, appVersion});
}

SettingsReadingError SettingsReadingError::deviceIsNotSupported(const QString& appName,
                                                                const QString& appVersion,
                                                                const QString& modelName) {
    return SettingsReadingError(Case::deviceIsNotSupported, {appName, appVersion, modelName});
}

SettingsReadingError SettingsReadingError::deviceIsNotNamed(const QString& appName,
                                                            const QString& appVersion) {
    SettingsReadingError error(Case::deviceIsNotSupported,
                               {appName, appVersion, QStringLiteral("None")});
    error.m_namesNoModel = true;
    return error;
}

QString SettingsReadingError::localizedDescription() const {
    if (m_namesNoModel) {
        return platform::StringFormat::format(
            table().getLocalizedStringOrKey(
                QStringLiteral("Error_settingsReading_deviceIsNotSupported_noModelName")),
            arguments(m_payload.mid(0, 2)));
    }
    return LocalizableError::localizedDescription();
}

QString SettingsReadingError::codeIdentifier() const {
    return m_case == Case::documentWasMadeOnHigherVersionApp
               ? QStringLiteral("documentWasMadeOnHigherVersionApp")
               : QStringLiteral("deviceIsNotSupported");
}

QList<platform::FormatArgument> SettingsReadingError::descriptionFormatArguments() const {
    return m_case == Case::deviceIsNotSupported ? arguments(m_payload)
                                                : QList<platform::FormatArgument>{};
}

QList<platform::FormatArgument> SettingsReadingError::recoverySuggestionFormatArguments() const {
    return m_case == Case::documentWasMadeOnHigherVersionApp ? arguments(m_payload)
                                                             : QList<platform::FormatArgument>{};
}

ambrel::LocalizedStringTable SettingsReadingError::table() const {
    return Framework::frameworkStringTable();
}

std::shared_ptr<const platform::Error> SettingsReadingError::clone() const {
    return std::make_shared<SettingsReadingError>(*this);
}

void SettingsReadingError::raise() const {
    throw *this;
}

} // namespace kestrom
