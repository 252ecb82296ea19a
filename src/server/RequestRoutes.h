#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// What a request asks for, judged by its method and path alone.
enum class Route { Page, Script, Style, State, Spectrum, Passes, Events, Stream, Metrics, Session };

struct RouteDecision {
    std::optional<Route> route;
    // 200 with a route; else the status to answer with.
    int status = 200;
    // For 405: the methods the path takes.
    QByteArray allowed;
};

// The path is the decoded one, without its query.
RouteDecision routeRequest(QByteArrayView method, QByteArrayView path);

// The page and its script and style hold nothing of the survey, so a page that has to ask for the
// token can load; everything else needs the token when one is set.
bool routeNeedsToken(Route route);
