// The catalog of the puzzle slots as the caller sees it, ten to a page.
#pragma once

void ShowCatalog();
