#pragma once
// Content checks for the picture: every mesh renderer in every scene names a model of the
// models file, and every material it names exists.

#include "engine/render/model.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

/// The models file of a content folder.
std::filesystem::path modelsFilePath(const std::filesystem::path& contentDir);

/// Checks the MeshRenderer entries of one scene file's text against the library; problems go to
/// `errors` as "FILE: /json/pointer: what". Text that is not JSON is left to the scene checks.
void checkSceneModels(std::string_view sceneText, const std::string& fileName,
                      const ModelLibrary& library, std::vector<std::string>& errors);

/// Loads the models file (none: no models) and checks every scene named in scenes.json
/// against it.
bool checkContentModels(const std::filesystem::path& contentDir, std::vector<std::string>& errors);

} // namespace engine
