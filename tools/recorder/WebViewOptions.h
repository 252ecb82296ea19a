#pragma once

#include "RecorderArguments.h"
#include "server/ListenAddress.h"

#include <QString>
#include <optional>

// The recorder's web view as its settings ask for it: --listen and --token-file, else the keys
// Listen and TokenFile of the profile's section [Recorder]; an option given wins over its key.
struct WebViewOptions {
    ListenAddress address;
    std::optional<QString> tokenFile;
};

// Nothing when there is no web view to serve, or when the settings are unusable: then error
// says why (an address that other machines reach, and no token file).
std::optional<WebViewOptions> webViewOptions(const RecorderArguments &arguments, QString *error);
