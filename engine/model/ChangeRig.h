#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

/// Shows a change of body as it plays on the Animator of its object: while the animator is in
/// `foldState`, the `before` look folds away (sinks, shrinks and turns) as the `after` look
/// unfolds into place, and the `plates` rise from `plateAngle` degrees (tilted about x, the
/// sign following which side of the middle they stand) to `closedAngle`, closing over the
/// middle of the change, and lie down again for the new body; `unfoldState` plays the same
/// backwards. In any other state the
/// looks and plates stay as they are. It only moves its parts' local placement, after the
/// animation phase, so it costs no allocation and changes nothing that physics sees.
class ChangeRig : public Component {
public:
    std::string foldState = "Folding";  ///< the state that turns `before` into `after`
    std::string unfoldState = "Unfolding";  ///< the state that turns `after` into `before`
    Ref<SceneObject> before;  ///< the look at the start of a fold
    Ref<SceneObject> after;  ///< the look at its end
    std::vector<Ref<SceneObject>> plates;  ///< close over the middle as the fold goes on
    float plateAngle = 25;  ///< degrees of an open plate
    float closedAngle = 80;  ///< degrees of a closed plate
    float turns = 1;  ///< whole turns the looks make over a change

    /// The change's progress, 0 (all `before`) to 1 (all `after`), for the animator's state;
    /// -1 when it plays neither change.
    float Progress() const;
    /// Places the looks and plates for this frame's progress.
    void OnLateUpdate() override;
};

}  // namespace engine
