// Shrinks a generated document that breaks a property to a small one that
// still breaks it: containers are replaced by one of their members, members
// and string characters are dropped, as long as the failure persists.
#pragma once

#include <functional>
#include <string>

#include "GeneratedDocument.h"

namespace property {

// `failure` returns a non-empty description when the document breaks the
// property. The result still fails (with the same property); at most
// `attempts` candidates are tried.
Document shrink(
    const Document& failing,
    const std::function<std::string(const Document&)>& failure,
    unsigned attempts = 2000);

}  // namespace property
