#pragma once
// The stages and steps a long edit of the score reports, for code below the progress layer; the progress task
// implements it. PushStage divides the current step into `count` steps, Step moves by whole steps of the
// innermost stage, PopStage returns to the enclosing stage.

namespace corv {

class IStagedProgress {
public:
    virtual ~IStagedProgress() = default;
    virtual void PushStage(int count) = 0;
    virtual void PopStage() = 0;
    virtual void Step(int count) = 0;
};

}  // namespace corv
