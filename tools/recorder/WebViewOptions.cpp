/*
 * Settles the web view's address and token file from the command line and the profile. An empty
 * result has two meanings, which the caller tells apart by whether error was written.
 */
#include "WebViewOptions.h"

#include "settings/Profile.h"
#include "settings/SettingsCatalogue.h"

std::optional<WebViewOptions> webViewOptions(const RecorderArguments &arguments, QString *error)
{
    std::optional<ListenAddress> address = arguments.listen;
    std::optional<QString> tokenFile = arguments.tokenFile;
    if (arguments.profilePath) {
        Profile profile(*arguments.profilePath);
        profile.setReadOnly(true);
        const QString listen = profile.readProfileValue(ProfileKeys::RecorderSection, ProfileKeys::Listen);
        // With --listen given the key is never parsed, so a malformed Listen in the profile does
        // not stop the start then.
        if (!address && listen != Profile::NotSet) {
            QString problem;
            address = parseListenAddress(listen, &problem);
            if (!address) {
                *error = QStringLiteral("%1 of [%2] in %3: %4")
                             .arg(ProfileKeys::Listen, ProfileKeys::RecorderSection, *arguments.profilePath,
                                  problem);
                return std::nullopt;
            }
        }
        const QString token =
            profile.readWholeProfileValue(ProfileKeys::RecorderSection, ProfileKeys::TokenFile);
        if (!tokenFile && token != Profile::NotSet)
            tokenFile = token;
    }
    // Error stays unwritten here: a token file without an address just means no web view.
    if (!address)
        return std::nullopt;
    // The token file may come from either source, so this check has to wait until both are merged.
    if (!address->loopbackOnly() && !tokenFile) {
        *error = QStringLiteral("--listen %1 can be reached from other machines: give --token-file FILE too, "
                                "or listen on this machine alone with a bare port")
                     .arg(address->addresses.join(QLatin1Char(',')));
        return std::nullopt;
    }
    return WebViewOptions{*address, tokenFile};
}
