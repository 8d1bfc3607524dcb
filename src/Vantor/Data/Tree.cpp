#include "Vantor/Data/Tree.h"

#include "Vantor/String/String.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace Vantor
{
	namespace Data
	{
		// The texts are read with the library's string conversions; a text that
		// is plainly one decimal number is read directly, which gives the same
		// value without the C library's locale and whitespace handling.
		static bool ParseWhole( const std::string& str, double& fValue )
		{
			const char* pEnd = str.data() + str.size();
			auto result = std::from_chars( str.data(), pEnd, fValue );
			return result.ec == std::errc() && result.ptr == pEnd;
		}

		std::string Value<float>::ToText( float fValue )
		{
			return Vantor::String::Format::NiceFloat( fValue );
		}

		float Value<float>::FromText( const std::string& str )
		{
			double fValue;
			if ( !str.empty() && ParseWhole( str, fValue ) ) return (float) fValue;
			return Vantor::String::ToFloat( str );
		}

		std::string Value<int>::ToText( int iValue )
		{
			return Vantor::String::Format::Int( iValue );
		}

		int Value<int>::FromText( const std::string& str )
		{
			int iValue;
			const char* pEnd = str.data() + str.size();
			auto result = std::from_chars( str.data(), pEnd, iValue );
			if ( !str.empty() && result.ec == std::errc() && result.ptr == pEnd ) return iValue;
			return Vantor::String::ToInt( str );
		}

		bool Value<bool>::FromText( const std::string& str )
		{
			return Vantor::String::ToBool( str );
		}

		// "%.17g" of a value with 1e-4 <= |fValue| < 1e17, where it is written
		// without an exponent: the 17 significant digits are the value scaled by
		// a power of ten and rounded half to even, computed exactly in 128 bits.
		// Returns the end of the text.
		static char* FixedG17( double fValue, char* pOut )
		{
			static const unsigned __int128 s_Pow10[] = {
				1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
				1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
				100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
				1000000000000000000ull, 10000000000000000000ull, (unsigned __int128) 10000000000000000000ull * 10u,
			};
			constexpr uint64_t DIGITS_LOW = 10000000000000000ull; // 10^16
			constexpr uint64_t DIGITS_HIGH = 100000000000000000ull; // 10^17

			if ( fValue < 0 )
			{
				*pOut++ = '-';
				fValue = -fValue;
			}
			// fValue = iMantissa * 2^iExp exactly (a normal number in this range).
			uint64_t iBits = std::bit_cast<uint64_t>( fValue );
			int iBiased = (int) ( iBits >> 52 ) & 0x7ff;
			uint64_t iMantissa = ( iBits & ( ( 1ull << 52 ) - 1 ) ) | ( 1ull << 52 );
			int iExp = iBiased - 1075;

			// The decimal exponent: a first guess from the binary one (floor of
			// log10(2) times it, or one less than the true value), corrected until
			// the scaled value has 17 digits.
			int iDecimal = ( ( iBiased - 1023 ) * 78913 ) >> 18;
			uint64_t iDigits = 0;
			for ( ;; )
			{
				int iScale = 16 - iDecimal; // 0 ... 20 in the handled range
				if ( iScale < 0 || iScale > 20 ) return nullptr;
				unsigned __int128 scaled = (unsigned __int128) iMantissa * s_Pow10[iScale];
				if ( iExp >= 0 )
				{
					scaled <<= iExp;
				}
				else
				{
					int iShift = -iExp;
					if ( iShift >= 128 ) return nullptr;
					unsigned __int128 rest = scaled & ( ( (unsigned __int128) 1 << iShift ) - 1 );
					unsigned __int128 half = (unsigned __int128) 1 << ( iShift - 1 );
					scaled >>= iShift;
					if ( rest > half || ( rest == half && ( scaled & 1 ) ) ) scaled++;
				}
				if ( scaled >= DIGITS_HIGH )
					iDecimal++;
				else if ( scaled < DIGITS_LOW )
					iDecimal--;
				else
				{
					iDigits = (uint64_t) scaled;
					break;
				}
			}
			if ( iDecimal < -4 || iDecimal >= 17 ) return nullptr;

			char digits[17];
			for ( int i = 16; i >= 0; i-- )
			{
				digits[i] = char( '0' + iDigits % 10 );
				iDigits /= 10;
			}
			int iLast = 16;
			while ( iLast > 0 && digits[iLast] == '0' ) iLast--;

			if ( iDecimal >= 0 )
			{
				for ( int i = 0; i <= iDecimal; i++ ) *pOut++ = digits[i];
				if ( iLast > iDecimal )
				{
					*pOut++ = '.';
					for ( int i = iDecimal + 1; i <= iLast; i++ ) *pOut++ = digits[i];
				}
			}
			else
			{
				*pOut++ = '0';
				*pOut++ = '.';
				for ( int i = -1; i > iDecimal; i-- ) *pOut++ = '0';
				for ( int i = 0; i <= iLast; i++ ) *pOut++ = digits[i];
			}
			return pOut;
		}

		std::string Value<double>::ToText( double fValue )
		{
			// Same text as "%.17g", without the process-wide format buffer. Whole
			// numbers up to 2^53 are exact and written as plain digits; other
			// values of everyday size are formatted directly, the rest by the
			// standard library.
			char buf[64];
			char* pEnd = nullptr;
			double fMagnitude = std::fabs( fValue );
			if ( fValue == std::trunc( fValue ) && fMagnitude <= 9007199254740992.0 && !( fValue == 0 && std::signbit( fValue ) ) )
				pEnd = std::to_chars( buf, buf + sizeof( buf ), (int64_t) fValue ).ptr;
			else if ( fMagnitude >= 1e-4 && fMagnitude < 1e17 )
				pEnd = FixedG17( fValue, buf );
			if ( !pEnd ) pEnd = std::to_chars( buf, buf + sizeof( buf ), fValue, std::chars_format::general, 17 ).ptr;
			return std::string( buf, pEnd );
		}

		double Value<double>::FromText( const std::string& str )
		{
			double fValue;
			if ( !str.empty() && ParseWhole( str, fValue ) ) return fValue;
			return Vantor::String::ToDouble( str );
		}

		Tree::Tree() : m_iType( Types::Branch ) {}

		Tree::Tree( const Tree& other )
			: m_strName( other.m_strName ), m_strValue( other.m_strValue ), m_iType( other.m_iType )
		{
			CloneNode( other );
		}

		Tree::Tree( Tree&& other ) noexcept
			: m_strName( std::move( other.m_strName ) ), m_strValue( std::move( other.m_strValue ) ),
			  m_iType( other.m_iType ), m_Children( std::move( other.m_Children ) )
		{
		}

		Tree& Tree::operator=( const Tree& other )
		{
			if ( this != &other )
			{
				Tree copy( other );
				*this = std::move( copy );
			}
			return *this;
		}

		Tree& Tree::operator=( Tree&& other ) noexcept
		{
			if ( this != &other )
			{
				// other may live below this node: take its contents out first.
				Tree moved( std::move( other ) );
				DestroyChildren();
				m_strName = std::move( moved.m_strName );
				m_strValue = std::move( moved.m_strValue );
				m_iType = moved.m_iType;
				m_Children = std::move( moved.m_Children );
			}
			return *this;
		}

		Tree::~Tree()
		{
			DestroyChildren();
		}

		// How many levels of children a thread is destroying at the moment.
		static thread_local int t_iDestroyDepth = 0;
		static const int DESTROY_DEPTH_LIMIT = 128;

		void Tree::DestroyChildren()
		{
			if ( m_Children.empty() ) return;

			// Shallow levels are destroyed the ordinary way, last child first: the
			// nodes are then freed in the reverse of the order they were made in,
			// so the allocator, which hands back the most recently freed memory
			// first, gives the next tree of that shape its memory in the same
			// order again and walks over it stay close to sequential.
			if ( t_iDestroyDepth < DESTROY_DEPTH_LIMIT )
			{
				t_iDestroyDepth++;
				while ( !m_Children.empty() ) m_Children.pop_back();
				t_iDestroyDepth--;
				return;
			}

			// Deeper down, every node's children are moved to the end of one flat
			// list before the node itself goes, so each destructor below sees no
			// children and the native stack stays flat however deep the tree is.
			std::list<Tree> pending;
			pending.splice( pending.end(), m_Children );
			while ( !pending.empty() )
			{
				pending.splice( pending.end(), pending.front().m_Children );
				pending.pop_front();
			}
		}

		void Tree::CloneNode( const Tree& other )
		{
			DestroyChildren();

			std::vector<std::pair<Tree*, const Tree*>> work;
			work.emplace_back( this, &other );
			while ( !work.empty() )
			{
				auto [pTo, pFrom] = work.back();
				work.pop_back();
				for ( const Tree& child : pFrom->m_Children )
				{
					Tree& copy = pTo->m_Children.emplace_back();
					copy.m_strName = child.m_strName;
					copy.m_strValue = child.m_strValue;
					copy.m_iType = child.m_iType;
					if ( !child.m_Children.empty() ) work.emplace_back( &copy, &child );
				}
			}
		}

		Tree& Tree::AddChild()
		{
			return m_Children.emplace_back();
		}

		// Appends a named child holding the value as text, tagged with its type.
		template <typename T>
		static Tree& AddTypedChild( Tree& parent, const std::string& strName, const T& value )
		{
			Tree& child = parent.AddChild();
			child.m_strName = strName;
			child.m_iType = Value<T>::Type;
			child.m_strValue = Value<T>::ToText( value );
			return child;
		}

		Tree& Tree::AddChildString( const std::string& strName, const std::string& strValue )
		{
			return AddTypedChild( *this, strName, strValue );
		}

		Tree& Tree::AddChildInt( const std::string& strName, int iValue )
		{
			return AddTypedChild( *this, strName, iValue );
		}

		Tree& Tree::AddChildDouble( const std::string& strName, double fValue )
		{
			return AddTypedChild( *this, strName, fValue );
		}

		Tree& Tree::AddChildBool( const std::string& strName, bool bValue )
		{
			return AddTypedChild( *this, strName, bValue );
		}
	}
}
