#pragma once

#include "Vantor/Data/Tree.h"

#include <string>

namespace Vantor
{
	namespace Data
	{
		namespace Json
		{
			// Containers nested deeper than this are refused by Import; the root
			// object or array is at depth 1.
			constexpr int MaxDepth = 10000;

			// Appends the top-level members or elements of the JSON text to the
			// tree's children (the tree's own name, value, type and children stay).
			// Comments and trailing commas are allowed. False, with the tree
			// untouched, when the text does not parse, its root is not an object or
			// an array, or it nests deeper than MaxDepth.
			bool Import( Tree& tree, const char* strText );

			// The same, except that nesting deeper than MaxDepth is not refused:
			// every container beyond that depth is left out with all it holds (a
			// member whose value it is goes too), the rest of the document is
			// kept in order, and bLeftOutDeep tells whether anything was left
			// out. For callers that report the depth themselves and keep what
			// they can. False only when the text does not parse or its root is
			// not a container (bLeftOutDeep is then false).
			bool Import( Tree& tree, const char* strText, bool& bLeftOutDeep );

			// Writes the tree's root as a JSON container, compact or pretty (one TAB
			// per level). Replaces the contents of strOut; always true.
			bool Export( const Tree& tree, std::string& strOut, bool bPretty );
		}
	}
}
