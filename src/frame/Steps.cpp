/*
 * Turns waits and callbacks into a single engine sequence run on one node, and answers null when
 * there is no node or no step.
 */
#include "frame/Steps.h"

#include "engine/Actions.h"
#include "engine/Node.h"

namespace steps {

eng::Action* after(eng::Node* on, double delay, std::function<void()> fn) {
    if (!on) return nullptr;
    return on->runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::CallFunc::create(std::move(fn))));
}

eng::Action* run(eng::Node* on, std::vector<Step> list) {
    if (!on || list.empty()) return nullptr;
    std::vector<eng::FiniteTimeAction*> actions;
    actions.reserve(list.size() * 2);
    // Waits add up: steps of 0.15 and 0 both fire 0.15 seconds in, in list order.
    for (Step& s : list) {
        actions.push_back(eng::DelayTime::create(s.wait));
        actions.push_back(eng::CallFunc::create(std::move(s.fn)));
    }
    return on->runAction(eng::Sequence::create(actions));
}

}  // namespace steps
