#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace uitest {

/// Records every operation a press list calls on it, as "Op(value)" texts.
class PressProbe : public engine::Component {
public:
    std::vector<std::string> calls;
    void Hit() { calls.push_back("Hit()"); }
    void AddInt(int v) { calls.push_back("AddInt(" + std::to_string(v) + ")"); }
    void AddFloat(float v) { calls.push_back("AddFloat(" + std::to_string(v) + ")"); }
    void Say(std::string v) { calls.push_back("Say(" + v + ")"); }
    void Flag(bool v) { calls.push_back(std::string("Flag(") + (v ? "true" : "false") + ")"); }
    void Pick(engine::Ref<engine::SceneObject> v);
};

}  // namespace uitest
