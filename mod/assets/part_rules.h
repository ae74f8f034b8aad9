#pragma once
// How names decide a part's kind: plain case-sensitive substring tests, the first that
// matches wins. The node's tests apply only to a named node; a part no test matches is
// static. The extraction and ./korvex inspect both read this one list.
#include <string>

#include "assets/glb_mesh.h"

struct GlbPartRule {
    bool onNode;       // the node's name, else the mesh's
    const char* text;  // what the name must contain
    GlbPartKind kind;
};

inline constexpr GlbPartRule kGlbPartRules[] = {
    {true, "004", ArmFlip}, {true, "001", Arm},     {true, "net", Arm},
    {false, "003", ArmFlip}, {false, "004", ArmFlip}, {false, "net", Arm},
};

// The rule that decides a part's kind, or null: no rule matched (a static part).
inline const GlbPartRule* GlbPartRuleFor(const std::string& node, const std::string& mesh) {
    for (const GlbPartRule& rule : kGlbPartRules) {
        if (rule.onNode && node.empty()) continue;
        if ((rule.onNode ? node : mesh).find(rule.text) != std::string::npos) return &rule;
    }
    return nullptr;
}
