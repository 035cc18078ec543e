#pragma once
// The character screen and the vehicle screen. The pick travels to later scenes in the shared
// `activeCharacter` (the car number shares it: 1 is the large car, 2 the small one).
//
// Characters 2 to 4 are bought with the stored soft currency. Each purchase is recorded in the
// store (one key per character), so a bought character stays unlocked and is never charged
// again; a character not bought yet shows its lock, price and buy button, and cannot be taken.

#include "engine/core/object.h"

#include <string>
#include <vector>

namespace engine {
class AudioSource;
class Label;
class Object;
class Prefs;
} // namespace engine

namespace game {

class CharacterSelection : public engine::Component {
    ENGINE_COMPONENT(CharacterSelection)
public:
    engine::AudioSource* btnSound = nullptr;
    engine::Object* loading = nullptr;
    /// One model per character; element i is character i + 1.
    std::vector<engine::Object*> characters;
    engine::Object* lockImg = nullptr;
    engine::Label* costTxt = nullptr;
    engine::Label* notEnoughTxt = nullptr;
    engine::Object* selectBtn = nullptr;
    engine::Object* unlockBtn = nullptr;
    engine::Object* completionPanel = nullptr;
    engine::Object* notEnoughPanel = nullptr;
    int currentCharacter = 0;
    engine::Object* startPOS = nullptr;

    /// The price of a character in the stored currency (0: free).
    static float price(int character);
    /// The store key that records a bought character.
    static std::string boughtKey(int character);
    /// Character 1, and every character bought before.
    static bool owned(const engine::Prefs& prefs, int character);
    /// "You Have: H\n You Need: P-H", H the balance rounded half to even.
    static std::string notEnoughText(float balance, float price);

    void start() override;

    void nextCar();
    void prevCar();
    void unlockCharacter();
    void buyVehicle();
    void toggleNotEnoughPanel(bool val);
    void toggleCompletionPanel(bool val);
    void toLevelSelection();
    void toGamePlay();
    void toModeSelection();
    void toMainMenu();

    static void describe(engine::TypeBuilder<CharacterSelection>& t);

private:
    void show(int character);
    /// The pick that may leave this screen: the shown character if owned, else the last pick.
    void takePick();
};

class VehicleSelection : public engine::Component {
    ENGINE_COMPONENT(VehicleSelection)
public:
    engine::AudioSource* btnSound = nullptr;
    engine::Object* smallCar = nullptr;
    engine::Object* largeCar = nullptr;
    engine::Label* carName = nullptr;
    int currentCar = 0;

    static constexpr const char* kLargeCarName = "Luxury Saloon";
    static constexpr const char* kSmallCarName = "HunchBack Coupe";

    void start() override;
    void update() override;

    void nextCar();
    void prevCar();
    void toLevelSelection();
    void toMainMenu();

    static void describe(engine::TypeBuilder<VehicleSelection>& t);

private:
    int loggedCar_ = -1;
};

/// Shows the picked character where content places it: by swapping one material slot of the
/// model on its own object, or by showing one of several objects.
class LoadPlayer : public engine::Component {
    ENGINE_COMPONENT(LoadPlayer)
public:
    bool isMaterial = false;
    /// The model is a skinned one; ours are all the same kind, so this only documents the model.
    bool isSkinMesh = false;
    int MaterialLayerNumber = 0;
    /// One material per character; element i is character i + 1.
    std::vector<std::string> materialToRender;
    /// One object per character; element i is character i + 1.
    std::vector<engine::Object*> objectsToRender;
    /// The working copy of the model's material list.
    std::vector<std::string> mats;

    void start() override;
    void loadObject();
    void loadMaterial();

    static void describe(engine::TypeBuilder<LoadPlayer>& t);
};

/// Shows the large or the small car, by the pick, when its scene starts.
class SelectVehicle : public engine::Component {
    ENGINE_COMPONENT(SelectVehicle)
public:
    engine::Object* largeCar = nullptr;
    engine::Object* smallCar = nullptr;

    void start() override;

    static void describe(engine::TypeBuilder<SelectVehicle>& t) {
        t.required("largeCar", &SelectVehicle::largeCar)
            .required("smallCar", &SelectVehicle::smallCar);
    }
};

} // namespace game
