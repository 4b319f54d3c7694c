/*
 * Checks the order of a process reset by having two hooks and a component's destructor append
 * lines to one shared journal, then comparing the whole journal with the expected sequence. The
 * hooks are registered at namespace scope, so they run in each reset of this process, not only in
 * the one being measured.
 */
#include "engine/core/reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

class Noted : public engine::ComponentOf<Noted> {
  public:
    ~Noted() override { Journal().push_back("object destroyed"); }
};

void Note(const char* stage) {
    const bool there = engine::engine().FindRoot("noted") != nullptr;
    Journal().push_back(std::string(stage) + (there ? ": object there" : ": object gone"));
}

const engine::ResetHook kGameHook{engine::ResetStage::Game, [] { Note("game"); }};
const engine::ResetHook kServicesHook{engine::ResetStage::Services, [] { Note("services"); }};

TEST(ResetProcessStateTest, RunsTheGameHooksThenTheServicesAndDropsTheEnginesObjectsLast) {
    engine::ResetProcessState();
    engine::engine().CreateGameObject("noted")->AddComponent<Noted>();
    // The reset above ran the hooks too, so their lines have to go before the measured one.
    Journal().clear();

    engine::ResetProcessState();
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"game: object there", "services: object there", "object destroyed"}));
    EXPECT_EQ(engine::engine().FindRoot("noted"), nullptr) << "a fresh engine after the reset";
    engine::ResetProcessState();
}

}  // namespace
