/*
 * Lets the player browse, buy and pick a character or car, and applies that pick in later scenes.
 * The shared activeCharacter carries the choice: the selection screens write it on the way to a
 * level or to play, and LoadPlayer and SelectVehicle read it when they start. On the character
 * screen, stepping and a successful purchase both end in show(), which sets the lock, price and
 * buttons from what the store records as owned. The vehicle screen instead sets its models every
 * frame from currentCar.
 */
#include "game/frontend/character_selection.h"

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "game/frontend/screen_helpers.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

#include <cfenv>
#include <cmath>

namespace game {

using GC = GameConstants;

namespace {
// A label is a component, so what gets switched is the object carrying it; a null label is
// skipped.
void showLabel(engine::Label* label, bool shown) {
    if (label) label->object().setActive(shown);
}
} // namespace

// ---------------------------------------------------------------- characters

void CharacterSelection::describe(engine::TypeBuilder<CharacterSelection>& t) {
    t.required("btnSound", &CharacterSelection::btnSound)
        .required("loading", &CharacterSelection::loading)
        .required("characters", &CharacterSelection::characters)
        .required("lockImg", &CharacterSelection::lockImg)
        .required("costTxt", &CharacterSelection::costTxt)
        .required("notEnoughTxt", &CharacterSelection::notEnoughTxt)
        .required("selectBtn", &CharacterSelection::selectBtn)
        .required("unlockBtn", &CharacterSelection::unlockBtn)
        .field("completionPanel", &CharacterSelection::completionPanel)
        .required("notEnoughPanel", &CharacterSelection::notEnoughPanel)
        .field("currentCharacter", &CharacterSelection::currentCharacter)
        .required("startPOS", &CharacterSelection::startPOS);
    t.op("nextCar", &CharacterSelection::nextCar)
        .op("prevCar", &CharacterSelection::prevCar)
        .op("unlockCharacter", &CharacterSelection::unlockCharacter)
        .op("buyVehicle", &CharacterSelection::buyVehicle)
        .op("toggleNotEnoughPanel", &CharacterSelection::toggleNotEnoughPanel)
        .op("toggleCompletionPanel", &CharacterSelection::toggleCompletionPanel)
        .op("toLevelSelection", &CharacterSelection::toLevelSelection)
        .op("toGamePlay", &CharacterSelection::toGamePlay)
        .op("toModeSelection", &CharacterSelection::toModeSelection)
        .op("toMainMenu", &CharacterSelection::toMainMenu);
}

// Character 2 has no case of its own: it takes the default 700, as would any number outside 1 to
// 4.
float CharacterSelection::price(int character) {
    switch (character) {
    case 1:
        return 0.0f;
    case 3:
        return 1500.0f;
    case 4:
        return 2000.0f;
    default:
        return 700.0f;
    }
}

// The number is appended to a fixed prefix. Changing the prefix or renumbering the characters
// would detach purchases already stored under the old keys.
std::string CharacterSelection::boughtKey(int character) {
    return std::string(GC::characterBought) + std::to_string(character);
}

// Character 1 needs no record. For the others a missing key reads as 0, which means not bought.
bool CharacterSelection::owned(const engine::Prefs& prefs, int character) {
    return character == 1 || prefs.getInt(boughtKey(character), 0) == 1;
}

// The need is worked out from the rounded balance, so the two figures shown add up to the price.
// With 100.5 against 700, the half rounds to the even 100 and the text asks for 600; with 101.5 it
// shows 102 and 598.
std::string CharacterSelection::notEnoughText(float balance, float price) {
    // Rounded half to even, as the balance is shown.
    const int previous = std::fegetround();
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and put back, leaving other floating-point code unaffected.
    std::fesetround(FE_TONEAREST);
    const float have = std::nearbyint(balance);
    std::fesetround(previous);
    return "You Have: " + engine::Prefs::formatFloat(have) +
           "\n You Need: " + engine::Prefs::formatFloat(price - have);
}

// Opening the screen reuses nextCar, so the default currentCharacter of 0 steps to 1 and the click
// is requested on entry too. Content that sets the field to 2 opens on character 3.
void CharacterSelection::start() {
    nextCar();
}

// Brings the whole screen in line with one character. It changes nothing in the store, so it can
// be called again whenever ownership may have changed.
void CharacterSelection::show(int character) {
    for (engine::Object* model : characters)
        setActive(model, false);
    // Characters count from 1 and the list from 0, so character 3 is element 2. A number outside
    // the list leaves every model hidden, while the lock and price below are still set.
    if (character >= 1 && character <= static_cast<int>(characters.size())) {
        engine::Object* model = characters[static_cast<std::size_t>(character - 1)];
        // Placed before it is switched on, so the model does not appear at its old position first.
        if (model && startPOS) model->setPosition(startPOS->position());
        setActive(model, true);
    }
    if (character == 2) log("next 2");
    const bool have = owned(*engine().service<engine::Prefs>(), character);
    setActive(lockImg, !have);
    setActive(selectBtn, have);
    setActive(unlockBtn, !have);
    showLabel(costTxt, !have);
    if (!have && costTxt) costTxt->setText(engine::Prefs::formatFloat(price(character)));
}

void CharacterSelection::nextCar() {
    playClick(btnSound);
    const int n = static_cast<int>(characters.size());
    currentCharacter += 1;
    // Past the last character the list wraps: with four models, 4 becomes 5 and then 1.
    if (currentCharacter > n) currentCharacter = 1;
    show(currentCharacter);
}

void CharacterSelection::prevCar() {
    playClick(btnSound);
    const int n = static_cast<int>(characters.size());
    currentCharacter -= 1;
    // Stepping back from 1 gives 0, which wraps to the last character.
    if (currentCharacter <= 0) currentCharacter = n;
    show(currentCharacter);
}

void CharacterSelection::unlockCharacter() {
    // Narrows the button to the characters that are for sale; buyVehicle still makes its own
    // ownership and balance checks.
    if (currentCharacter >= 2 && currentCharacter <= 4) buyVehicle();
}

// Every refusal returns before the store is touched. After that the charge and the ownership
// record are both written ahead of the single save, so one save covers the two; splitting them
// could store a charge without its purchase.
void CharacterSelection::buyVehicle() {
    if (currentCharacter == 1) return;
    engine::Prefs& prefs = *engine().service<engine::Prefs>();
    // Bought once is bought for good: never charged again.
    if (owned(prefs, currentCharacter)) {
        show(currentCharacter);
        return;
    }
    const float cost = price(currentCharacter);
    const float balance = prefs.getFloat(GC::currency, 0.0f);
    // A NaN balance compares false with any price and would pass the second test alone, hence the
    // explicit check. A balance equal to the cost is enough: 700 against 700 leaves 0.
    if (std::isnan(balance) || balance < cost) {
        toggleNotEnoughPanel(true);
        return;
    }
    prefs.setFloat(GC::currency, prefs.getFloat(GC::currency, 0.0f) - cost);
    prefs.setInt(boughtKey(currentCharacter), 1);
    prefs.save();
    show(currentCharacter);
}

// The lock is hidden while the panel is open. Closing asks the store again whether the lock
// belongs there, so an owned character does not get one back.
void CharacterSelection::toggleNotEnoughPanel(bool val) {
    if (!val) {
        setActive(lockImg, !owned(*engine().service<engine::Prefs>(), currentCharacter));
        setActive(notEnoughPanel, false);
        return;
    }
    setActive(lockImg, false);
    // For a character outside 2 to 4 the label keeps its earlier text, though the panel still
    // opens.
    if (currentCharacter >= 2 && currentCharacter <= 4 && notEnoughTxt)
        notEnoughTxt->setText(
            notEnoughText(engine().service<engine::Prefs>()->getFloat(GC::currency, 0.0f),
                          price(currentCharacter)));
    setActive(notEnoughPanel, true);
}

void CharacterSelection::toggleCompletionPanel(bool val) {
    setActive(lockImg, !val);
    setActive(completionPanel, val);
}

// Callers run this before loadScene, because the next scene's components read activeCharacter in
// their start(). A locked character on show leaves the earlier pick standing.
void CharacterSelection::takePick() {
    if (owned(*engine().service<engine::Prefs>(), currentCharacter))
        GC::activeCharacter = currentCharacter;
}

void CharacterSelection::toLevelSelection() {
    takePick();
    playClick(btnSound);
    engine().loadScene("LevelSelection");
}

void CharacterSelection::toGamePlay() {
    setActive(loading, true);
    takePick();
    playClick(btnSound);
    engine().loadScene("GamePlay");
}

// Leaves without takePick, so the character on show is not carried over; toMainMenu does the same.
void CharacterSelection::toModeSelection() {
    playClick(btnSound);
    engine().loadScene("ModeSelection");
}

void CharacterSelection::toMainMenu() {
    playClick(btnSound);
    engine().loadScene("MainMenu");
}

// ---------------------------------------------------------------- vehicles

void VehicleSelection::describe(engine::TypeBuilder<VehicleSelection>& t) {
    t.required("btnSound", &VehicleSelection::btnSound)
        .required("smallCar", &VehicleSelection::smallCar)
        .required("largeCar", &VehicleSelection::largeCar)
        .required("carName", &VehicleSelection::carName)
        .field("currentCar", &VehicleSelection::currentCar);
    t.op("nextCar", &VehicleSelection::nextCar)
        .op("prevCar", &VehicleSelection::prevCar)
        .op("toLevelSelection", &VehicleSelection::toLevelSelection)
        .op("toMainMenu", &VehicleSelection::toMainMenu);
}

// The shared pick replaces whatever currentCar content had set.
void VehicleSelection::start() {
    currentCar = GC::activeCharacter;
}

// Sets the models and the name from currentCar each frame, so nextCar and prevCar only need to
// change the number. A value other than 1 or 2 leaves both cars and the name as they were.
// loggedCar_ starts at -1, so the first car is noted as well.
void VehicleSelection::update() {
    // Noted when it changes: a line every frame would bury the trace.
    if (currentCar != loggedCar_) {
        loggedCar_ = currentCar;
        log("currentCar: " + std::to_string(currentCar));
    }
    if (currentCar == 2) {
        setActive(largeCar, false);
        setActive(smallCar, true);
        if (carName) carName->setText(kSmallCarName);
    } else if (currentCar == 1) {
        setActive(largeCar, true);
        setActive(smallCar, false);
        if (carName) carName->setText(kLargeCarName);
    }
}

void VehicleSelection::nextCar() {
    currentCar += 1;
    // There are two cars, so 2 steps to 3 and wraps to 1.
    if (currentCar > 2) currentCar = 1;
}

void VehicleSelection::prevCar() {
    currentCar -= 1;
    if (currentCar <= 0) currentCar = 1;
}

void VehicleSelection::toLevelSelection() {
    // The pick is stored with no ownership check, and only on this way out: toMainMenu drops it.
    GC::activeCharacter = currentCar;
    playClick(btnSound);
    engine().loadScene("LevelSelection");
}

void VehicleSelection::toMainMenu() {
    playClick(btnSound);
    engine().loadScene("MainMenu");
}

void LoadPlayer::describe(engine::TypeBuilder<LoadPlayer>& t) {
    t.field("isMaterial", &LoadPlayer::isMaterial)
        .field("isSkinMesh", &LoadPlayer::isSkinMesh)
        .field("MaterialLayerNumber", &LoadPlayer::MaterialLayerNumber)
        .field("materialToRender", &LoadPlayer::materialToRender)
        .field("objectsToRender", &LoadPlayer::objectsToRender);
    t.op("loadObject", &LoadPlayer::loadObject).op("loadMaterial", &LoadPlayer::loadMaterial);
}

// The pick is applied once, at start; a later change to activeCharacter shows only if one of the
// load methods is called again.
void LoadPlayer::start() {
    log("Start:character: " + std::to_string(GC::activeCharacter));
    if (isMaterial)
        loadMaterial();
    else
        loadObject();
}

void LoadPlayer::loadObject() {
    // All are hidden first, so whichever object the scene had switched on cannot stay beside the
    // picked one.
    for (engine::Object* o : objectsToRender)
        setActive(o, false);
    const int i = GC::activeCharacter - 1;
    // A pick beyond what content gives keeps everything hidden rather than reading past it.
    if (i < 0 || i >= static_cast<int>(objectsToRender.size())) {
        engine().log().error("LoadPlayer: no object for character " +
                             std::to_string(GC::activeCharacter) + " on " + object().path());
        return;
    }
    setActive(objectsToRender[static_cast<std::size_t>(i)], true);
}

// Works on a copy of the renderer's material list and hands the whole list back, so the other
// slots keep what they had. All conditions are checked before the copy is made, so a failure
// leaves the model unchanged.
void LoadPlayer::loadMaterial() {
    auto* renderer = object().getComponent<engine::MeshRenderer>();
    const int i = GC::activeCharacter - 1;
    if (!renderer || i < 0 || i >= static_cast<int>(materialToRender.size()) ||
        MaterialLayerNumber < 0) {
        engine().log().error("LoadPlayer: no material for character " +
                             std::to_string(GC::activeCharacter) + " on " + object().path());
        return;
    }
    mats = renderer->materials();
    // For example, slot 2 on a list of one name grows it to three, leaving slot 1 empty.
    const auto slot = static_cast<std::size_t>(MaterialLayerNumber);
    // An empty name keeps the model's own colour for the slots before it.
    if (mats.size() <= slot) mats.resize(slot + 1);
    mats[slot] = materialToRender[static_cast<std::size_t>(i)];
    renderer->setMaterials(mats);
}

// Only pick 1 gives the large car; every other number, including characters 3 and 4, gives the
// small one.
void SelectVehicle::start() {
    const bool large = GC::activeCharacter == 1;
    setActive(largeCar, large);
    setActive(smallCar, !large);
}

} // namespace game
