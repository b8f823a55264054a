// "After d seconds, do f", and a timed run of such steps, as actions on a node: game time only,
// and they stop with the node's actions (a scene's cleanup, a closing).
#pragma once

#include <functional>
#include <vector>

namespace eng {
class Action;
class Node;
}  // namespace eng

namespace steps {

// Runs fn once `delay` seconds have passed on `on`. Returns the running action.
eng::Action* after(eng::Node* on, double delay, std::function<void()> fn);

// One step of a timed run: its wait since the step before, then what it does.
struct Step {
    double wait;
    std::function<void()> fn;
};
// Runs the steps one after the other on `on`, as one action.
eng::Action* run(eng::Node* on, std::vector<Step> steps);

}  // namespace steps
