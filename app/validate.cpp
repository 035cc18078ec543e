#include "app/validate.h"

#include "engine/content/media_check.h"
#include "engine/content/scene_list.h"
#include "engine/core/type_info.h"
#include "engine/register.h"
#include "engine/render/model_check.h"
#include "game/frontend/content_checks.h"
#include "game/register.h"

#include <ostream>
#include <vector>

namespace pondrage {

int runValidate(const std::string& contentDir, std::ostream& out) {
    engine::TypeRegistry types;
    engine::registerEngineTypes(types);
    game::registerTypes(types);
    std::vector<std::string> errors;
    std::size_t scenes = 0;
    // The later checks look only at what the loader accepted: a file it refused is never read
    // again (a pipe would hang, a link to a device would fill the memory).
    engine::content::CheckedContent checked;
    engine::content::checkContent(contentDir, types, scenes, errors, &checked);
    engine::checkContentModels(contentDir, checked, errors);
    game::checkGameContent(checked, errors);
    engine::checkContentMedia(checked, errors);
    for (const std::string& e : errors)
        out << e << '\n';
    out << "validate: " << scenes << (scenes == 1 ? " scene, " : " scenes, ") << errors.size()
        << (errors.size() == 1 ? " error" : " errors") << '\n';
    return errors.empty() ? 0 : 1;
}

} // namespace pondrage
