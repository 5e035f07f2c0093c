#pragma once
// The cloud region of a signed-in account becomes part of the service host names
// ("iam.REGION" + the provider's domain): only a plain region name keeps them inside that domain.
#include <string>

// Lower-case letters, digits and hyphens, 1 to 32 of them, e.g. "cn-north-4".
bool IsCloudRegionName(const std::string& region);
