#pragma once
// Content checks for the picture: every mesh renderer in every scene names a model of the
// models file, and every material it names exists.

#include "engine/json/json_doc.h"
#include "engine/render/model.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

namespace content {
struct CheckedContent;
}

/// The models file of a content folder.
std::filesystem::path modelsFilePath(const std::filesystem::path& contentDir);

/// Checks the MeshRenderer entries of one scene document against the library; problems go to
/// `errors` as "FILE: /json/pointer: what".
void checkSceneModels(const content::JsonNode& scene, const std::string& fileName,
                      const ModelLibrary& library, std::vector<std::string>& errors);

/// Loads the models file (none: no models) and checks every scene the loader accepted against
/// it. With `library`, the models read go there (the renderer's, so the file is read once).
bool checkContentModels(const std::filesystem::path& contentDir,
                        const content::CheckedContent& checked, std::vector<std::string>& errors,
                        ModelLibrary* library = nullptr);

} // namespace engine
