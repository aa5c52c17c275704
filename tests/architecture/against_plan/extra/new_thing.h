#pragma once
// A folder the plan does not place.
