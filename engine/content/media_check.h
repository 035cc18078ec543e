#pragma once
// The sounds and fonts scene files name: every AudioSource clip must be one of the game's sounds,
// every Label font a font there is, alignments and fills ones the painter knows. (Picture names
// are the content's own: the painter draws the ones it has no picture for as plain or rounded
// rectangles.) Problems are reported like the loader's: file, JSON pointer, what is wrong.

#include "engine/json/json_doc.h"

#include <string>
#include <vector>

namespace engine {

namespace content {
struct CheckedContent;
}

/// Appends one line per problem in one scene document.
void checkSceneMedia(const content::JsonNode& scene, const std::string& fileName,
                     std::vector<std::string>& errors);

/// The same for every scene the loader accepted; files it refused are left to its messages.
void checkContentMedia(const content::CheckedContent& checked, std::vector<std::string>& errors);

} // namespace engine
