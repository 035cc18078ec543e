#pragma once
// The browser's way of choosing a run: the page address's query ("?bot=1&levels=1-7&seed=3")
// instead of a command line. Node.js runs of the same program pass the query as their one
// argument. The keys are the command line's options without the dashes: bot, levels, level,
// seed, soak, seconds, script, replay, record, prefs, analytics, content, offline, ad, quiet,
// headless, and screenshot=FRAME with out=FILE (default /screenshot.png in the page's memory).
// A flag is on as "bot", "bot=1" or "bot=true".

#include "app/play.h"

#include <optional>
#include <string>
#include <string_view>

namespace pondrage {

/// `query` (with or without its leading '?', %-escapes and '+' decoded) laid over `defaults`;
/// nullopt with `error` set (one line naming the key) when a key is unknown or a value is not
/// one the command line would take.
std::optional<PlayOptions> optionsFromQuery(std::string_view query, const PlayOptions& defaults,
                                            std::string& error);

} // namespace pondrage
