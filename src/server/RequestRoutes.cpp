/*
 * Matches a request's method and path against a fixed table and returns the route that answers it,
 * or the error status to send; it looks at no headers and keeps no state.
 */
#include "RequestRoutes.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<QByteArrayView, Route>, 10> Paths{{
    {"/", Route::Page},
    {"/app.js", Route::Script},
    {"/app.css", Route::Style},
    {"/api/state", Route::State},
    {"/api/spectrum", Route::Spectrum},
    {"/api/passes", Route::Passes},
    {"/api/events", Route::Events},
    {"/api/stream", Route::Stream},
    {"/metrics", Route::Metrics},
    {"/api/session", Route::Session},
}};

}  // namespace

RouteDecision routeRequest(QByteArrayView method, QByteArrayView path)
{
    // These paths get 400 before the table is read; other paths must match an entry whole, so
    // "/app.js/" gets 404.
    if (!path.startsWith('/') || path.contains(QByteArrayView("..")) || path.contains('\\'))
        return {std::nullopt, 400, {}};
    for (const auto &[known, route] : Paths) {
        if (path != known)
            continue;
        // Session takes POST alone; the other routes treat HEAD like GET.
        if (route == Route::Session)
            return method == "POST" ? RouteDecision{route, 200, {}}
                                    : RouteDecision{std::nullopt, 405, "POST"};
        if (method == "GET" || method == "HEAD")
            return {route, 200, {}};
        return {std::nullopt, 405, "GET, HEAD"};
    }
    return {std::nullopt, 404, {}};
}

bool routeNeedsToken(Route route)
{
    return route != Route::Page && route != Route::Script && route != Route::Style && route != Route::Session;
}
