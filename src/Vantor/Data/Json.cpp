#include "Vantor/Data/Json.h"

#include "Vantor/String/String.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace Vantor
{
	namespace Data
	{
		namespace Json
		{
			// Iterative parsing (no recursion), comments and trailing commas.
			static constexpr unsigned PARSE_FLAGS =
				rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
			static_assert( PARSE_FLAGS == 164 );

			// One work item of the reader: the node to fill and the JSON object or
			// array whose contents go into it.
			struct JsonKV
			{
				Tree* pNode;
				const rapidjson::Value* pValue;
				int iDepth;
			};

			// Fills one child from a JSON value; a container is queued instead.
			static bool FillChild( Tree& child, const rapidjson::Value& value, int iDepth, std::vector<JsonKV>& stack )
			{
				if ( value.IsString() )
				{
					child.m_iType = Types::String;
					child.m_strValue.assign( value.GetString(), value.GetStringLength() );
				}
				else if ( value.IsBool() )
				{
					child.m_iType = Types::Bool;
					child.m_strValue = value.GetBool() ? "true" : "false";
				}
				else if ( value.IsNumber() )
				{
					child.m_iType = Types::Double;
					child.m_strValue = Value<double>::ToText( value.GetDouble() );
				}
				else if ( value.IsNull() )
				{
					child.m_iType = Types::Null;
				}
				else
				{
					if ( iDepth + 1 > MaxDepth ) return false;
					child.m_iType = Types::Branch;
					stack.push_back( JsonKV{ &child, &value, iDepth + 1 } );
				}
				return true;
			}

			bool Import( Tree& tree, const char* strText )
			{
				if ( !strText ) return false;

				rapidjson::Document doc;
				doc.Parse<PARSE_FLAGS>( strText );
				if ( doc.HasParseError() ) return false;
				if ( !doc.IsObject() && !doc.IsArray() ) return false;

				// Filled aside and handed over whole, so a refusal leaves the tree
				// as it was.
				Tree result;
				std::vector<JsonKV> stack;
				stack.push_back( JsonKV{ &result, &doc, 1 } );
				while ( !stack.empty() )
				{
					JsonKV kv = stack.back();
					stack.pop_back();
					if ( kv.pValue->IsObject() )
					{
						for ( auto it = kv.pValue->MemberBegin(); it != kv.pValue->MemberEnd(); ++it )
						{
							Tree& child = kv.pNode->AddChild();
							child.m_strName.assign( it->name.GetString(), it->name.GetStringLength() );
							if ( !FillChild( child, it->value, kv.iDepth, stack ) ) return false;
						}
					}
					else
					{
						for ( auto it = kv.pValue->Begin(); it != kv.pValue->End(); ++it )
						{
							if ( !FillChild( kv.pNode->AddChild(), *it, kv.iDepth, stack ) ) return false;
						}
					}
				}

				tree.m_Children.splice( tree.m_Children.end(), result.m_Children );
				return true;
			}

			template <typename Writer>
			static void WriteLeaf( Writer& writer, const Tree& node )
			{
				switch ( node.m_iType )
				{
					case Types::Float:
					case Types::Double:
					{
						double fValue = node.m_iType == Types::Float ? (double) Value<float>::FromText( node.m_strValue )
																	 : Value<double>::FromText( node.m_strValue );
						// JSON has no infinities or NaN.
						if ( std::isfinite( fValue ) )
							writer.Double( fValue );
						else
							writer.Null();
						break;
					}
					case Types::Int:
						writer.Int( Value<int>::FromText( node.m_strValue ) );
						break;
					case Types::Bool:
						writer.Bool( Value<bool>::FromText( node.m_strValue ) );
						break;
					default:
						writer.String( node.m_strValue.data(), (rapidjson::SizeType) node.m_strValue.size() );
						break;
				}
			}

			// Writes a node as a container: an object when any child is named,
			// else an array. Walks with an explicit stack, so depth costs no
			// native frames.
			template <typename Writer>
			static void WriteTree( Writer& writer, const Tree& root )
			{
				struct Frame
				{
					const Tree* pNode;
					std::list<Tree>::const_iterator it;
					bool bObject;
					int iUnnamed;
				};
				std::vector<Frame> stack;

				auto open = [&]( const Tree& node ) {
					bool bObject = false;
					for ( const Tree& child : node.m_Children )
					{
						if ( !child.m_strName.empty() )
						{
							bObject = true;
							break;
						}
					}
					if ( bObject )
						writer.StartObject();
					else
						writer.StartArray();
					stack.push_back( Frame{ &node, node.m_Children.begin(), bObject, 0 } );
				};

				open( root );
				while ( !stack.empty() )
				{
					Frame& frame = stack.back();
					if ( frame.it == frame.pNode->m_Children.end() )
					{
						if ( frame.bObject )
							writer.EndObject();
						else
							writer.EndArray();
						stack.pop_back();
						continue;
					}

					const Tree& child = *frame.it++;
					if ( frame.bObject )
					{
						if ( child.m_strName.empty() )
						{
							char key[32];
							int iLen = snprintf( key, sizeof( key ), "_%i_", ++frame.iUnnamed );
							writer.Key( key, (rapidjson::SizeType) iLen );
						}
						else
						{
							writer.Key( child.m_strName.data(), (rapidjson::SizeType) child.m_strName.size() );
						}
					}

					if ( !child.m_Children.empty() || child.m_iType == Types::Branch )
						open( child ); // frame is not used past this point
					else
						WriteLeaf( writer, child );
				}
			}

			bool Export( const Tree& tree, std::string& strOut, bool bPretty )
			{
				rapidjson::StringBuffer buffer;
				if ( bPretty )
				{
					rapidjson::PrettyWriter<rapidjson::StringBuffer> writer( buffer );
					writer.SetIndent( '\t', 1 );
					WriteTree( writer, tree );
				}
				else
				{
					rapidjson::Writer<rapidjson::StringBuffer> writer( buffer );
					WriteTree( writer, tree );
				}
				strOut.assign( buffer.GetString(), buffer.GetSize() );
				return true;
			}
		}
	}
}
