// Resolving a reference found on a page or in a Location header against the address it came from, as a
// browser does: a relative link of a result page, a relative redirect target.
//
// Addresses are byte texts (ASCII in practice); nothing is percent-encoded or decoded. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vd {

// The reference made absolute against base (the usual reference resolution of URLs: "//host/x" takes
// base's scheme, "/x" its scheme and host, "?q" and "#f" its path, "x" and "../x" the folder of its
// path, with "." and ".." segments removed). A reference that has a scheme of its own comes back as it
// is; so does any reference when base has no scheme. Blanks and control bytes around the reference are
// dropped and tab, CR and LF inside it removed first, as browsers do with addresses.
std::string resolve_reference(std::string_view base, std::string_view reference);

// The reference without the tab, CR and LF bytes inside it and without blanks and control bytes at its
// ends.
std::string cleaned_address(std::string_view reference);

// The text before the first ":" when it is a scheme (a letter, then letters, digits, "+", "-", "."),
// lower-cased; empty when the address has none.
std::string address_scheme(std::string_view address);

}  // namespace vd
