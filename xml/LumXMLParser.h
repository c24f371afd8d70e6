// The XML engine for its users: the item tree, the parser component that owns it, and the text
// rules of loading and saving.
#pragma once

#include "xml/Entities.h"
#include "xml/ItemTree.h"
#include "xml/LumXMLTokenizer.h"
#include "xml/ParserComponent.h"
#include "xml/TagText.h"
