#include "Vantor/Data/Json.h"

#include "Vantor/String/String.h"

#include <rapidjson/reader.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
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

			// One work item of the reader's stack: the node being filled and its
			// depth.
			struct JsonKV
			{
				Tree* pNode;
				int iDepth;
			};

			// Builds the tree straight from the reader's events: one child per
			// member or element, in document order; a container becomes a child of
			// type 0 that is filled until its end. The reader is iterative and the
			// stack lives on the heap, so nesting costs no native frames. Nesting
			// beyond MaxDepth stops the parse, or, when leaving out is allowed,
			// the containers beyond it are skipped with all they hold (only a
			// counter tracks them) and the parse goes on.
			class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder>
			{
			public:
				TreeBuilder( Tree& root, bool bLeaveOutDeep ) : m_Root( root ), m_bLeaveOutDeep( bLeaveOutDeep ) {}

				bool Null() { return m_iSkipped || Leaf( Types::Null, "" ); }
				bool Bool( bool b ) { return m_iSkipped || ( b ? Leaf( Types::Bool, "true" ) : Leaf( Types::Bool, "false" ) ); }
				bool Int( int i ) { return m_iSkipped || Integer( i ); }
				bool Uint( unsigned u ) { return m_iSkipped || Integer( u ); }
				bool Int64( int64_t i ) { return m_iSkipped || Integer( i ); }
				bool Uint64( uint64_t u )
				{
					if ( m_iSkipped ) return true;
					return u <= EXACT_LIMIT ? Integer( (int64_t) u ) : Number( (double) u );
				}
				bool Double( double d ) { return m_iSkipped || Number( d ); }

				bool String( const char* str, rapidjson::SizeType iLength, bool )
				{
					if ( m_iSkipped ) return true;
					Tree* pChild = NewChild();
					if ( !pChild ) return false;
					pChild->m_iType = Types::String;
					pChild->m_strValue.append( str, iLength );
					return true;
				}

				// A member's child is made at its key, so the name goes straight
				// into it; the value that follows fills that child.
				bool Key( const char* str, rapidjson::SizeType iLength, bool )
				{
					if ( m_iSkipped ) return true;
					m_pKeyed = &m_Stack.back().pNode->AddChild();
					m_pKeyed->m_strName.append( str, iLength );
					return true;
				}

				bool StartObject() { return Open(); }
				bool StartArray() { return Open(); }
				bool EndObject( rapidjson::SizeType ) { return Close(); }
				bool EndArray( rapidjson::SizeType ) { return Close(); }

				// Something nested too deep was left out.
				bool LeftOut() const { return m_bLeftOut; }

			private:
				// Integers up to 2^53 are exact as doubles, and "%.17g" writes them
				// as plain digits.
				static constexpr uint64_t EXACT_LIMIT = 1ull << 53;

				Tree* NewChild()
				{
					if ( m_pKeyed )
					{
						Tree* pChild = m_pKeyed;
						m_pKeyed = nullptr;
						return pChild;
					}
					if ( m_Stack.empty() ) return nullptr; // the root must be a container
					return &m_Stack.back().pNode->AddChild();
				}

				template <size_t N> bool Leaf( uint8_t iType, const char ( &strValue )[N] )
				{
					Tree* pChild = NewChild();
					if ( !pChild ) return false;
					pChild->m_iType = iType;
					pChild->m_strValue.append( strValue, N - 1 );
					return true;
				}

				bool Integer( int64_t i )
				{
					if ( i > (int64_t) EXACT_LIMIT || i < -(int64_t) EXACT_LIMIT ) return Number( (double) i );
					Tree* pChild = NewChild();
					if ( !pChild ) return false;
					char buf[24];
					auto result = std::to_chars( buf, buf + sizeof( buf ), i );
					pChild->m_iType = Types::Double;
					pChild->m_strValue.append( buf, result.ptr );
					return true;
				}

				bool Number( double d )
				{
					Tree* pChild = NewChild();
					if ( !pChild ) return false;
					pChild->m_iType = Types::Double;
					pChild->m_strValue = Value<double>::ToText( d );
					return true;
				}

				bool Open()
				{
					if ( m_Stack.empty() )
					{
						if ( m_bDone ) return false;
						m_Stack.push_back( JsonKV{ &m_Root, 1 } );
						return true;
					}
					if ( m_iSkipped )
					{
						m_iSkipped++;
						return true;
					}
					int iDepth = m_Stack.back().iDepth + 1;
					if ( iDepth > MaxDepth )
					{
						if ( !m_bLeaveOutDeep ) return false;
						// A member whose value is left out goes with it.
						if ( m_pKeyed )
						{
							m_Stack.back().pNode->m_Children.pop_back();
							m_pKeyed = nullptr;
						}
						m_iSkipped = 1;
						m_bLeftOut = true;
						return true;
					}
					Tree* pChild = NewChild();
					pChild->m_iType = Types::Branch;
					m_Stack.push_back( JsonKV{ pChild, iDepth } );
					return true;
				}

				bool Close()
				{
					if ( m_iSkipped )
					{
						m_iSkipped--;
						return true;
					}
					m_Stack.pop_back();
					if ( m_Stack.empty() ) m_bDone = true;
					return true;
				}

				Tree& m_Root;
				std::vector<JsonKV> m_Stack;
				Tree* m_pKeyed = nullptr; // made at its key, waiting for its value
				bool m_bDone = false;
				const bool m_bLeaveOutDeep;
				size_t m_iSkipped = 0; // open containers being left out
				bool m_bLeftOut = false;
			};

			static bool Parse( Tree& tree, const char* strText, bool* pbLeftOut )
			{
				if ( pbLeftOut ) *pbLeftOut = false;
				if ( !strText ) return false;

				// Filled aside and handed over whole, so a refusal leaves the tree
				// as it was.
				Tree result;
				TreeBuilder builder( result, pbLeftOut != nullptr );
				rapidjson::Reader reader;
				rapidjson::StringStream stream( strText );
				if ( reader.Parse<PARSE_FLAGS>( stream, builder ).IsError() ) return false;

				tree.m_Children.splice( tree.m_Children.end(), result.m_Children );
				if ( pbLeftOut ) *pbLeftOut = builder.LeftOut();
				return true;
			}

			bool Import( Tree& tree, const char* strText )
			{
				return Parse( tree, strText, nullptr );
			}

			bool Import( Tree& tree, const char* strText, bool& bLeftOutDeep )
			{
				return Parse( tree, strText, &bLeftOutDeep );
			}

			// A whole number of at most iMaxDigits digits in the form the tree's
			// formatters give it (an optional '-', no leading zeros) is exact as a
			// float or double, and its shortest form is those same digits: the
			// writer would write them followed by ".0", so they are copied as they
			// stand without reading the number and formatting it again.
			template <typename Writer>
			static bool WriteWhole( Writer& writer, const std::string& str, size_t iMaxDigits )
			{
				const char* p = str.data();
				size_t iLength = str.size();
				size_t iSign = ( iLength && p[0] == '-' ) ? 1 : 0;
				size_t iDigits = iLength - iSign;
				if ( iDigits == 0 || iDigits > iMaxDigits ) return false;
				if ( p[iSign] == '0' && iDigits > 1 ) return false;
				char buf[24];
				for ( size_t i = 0; i < iLength; i++ )
				{
					if ( i >= iSign && ( p[i] < '0' || p[i] > '9' ) ) return false;
					buf[i] = p[i];
				}
				buf[iLength] = '.';
				buf[iLength + 1] = '0';
				writer.RawValue( buf, iLength + 2, rapidjson::kNumberType );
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
						// Up to 7 digits are exact as a float, up to 15 as a double.
						if ( WriteWhole( writer, node.m_strValue, node.m_iType == Types::Float ? 7 : 15 ) ) break;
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
					// The next sibling is wanted once this child is written; fetch it
					// from memory meanwhile.
					if ( frame.it != frame.pNode->m_Children.end() ) __builtin_prefetch( &*frame.it );
					if ( frame.bObject )
					{
						if ( child.m_strName.empty() )
						{
							// "_%i_" with the count of unnamed children so far.
							char key[32];
							key[0] = '_';
							char* pEnd = std::to_chars( key + 1, key + sizeof( key ) - 1, ++frame.iUnnamed ).ptr;
							*pEnd++ = '_';
							writer.Key( key, (rapidjson::SizeType) ( pEnd - key ) );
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
