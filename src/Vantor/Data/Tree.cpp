#include "Vantor/Data/Tree.h"

#include "Vantor/String/String.h"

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

		std::string Value<double>::ToText( double fValue )
		{
			// Same text as "%.17g", without the process-wide format buffer. Whole
			// numbers up to 2^53 are exact and written as plain digits.
			char buf[64];
			std::to_chars_result result;
			if ( fValue == std::trunc( fValue ) && std::fabs( fValue ) <= 9007199254740992.0 && !( fValue == 0 && std::signbit( fValue ) ) )
				result = std::to_chars( buf, buf + sizeof( buf ), (int64_t) fValue );
			else
				result = std::to_chars( buf, buf + sizeof( buf ), fValue, std::chars_format::general, 17 );
			return std::string( buf, result.ptr );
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

			// Shallow levels are destroyed the ordinary way.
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

		Tree& Tree::AddChildString( const std::string& strName, const std::string& strValue )
		{
			Tree& child = AddChild();
			child.m_strName = strName;
			child.m_iType = Value<std::string>::Type;
			child.m_strValue = Value<std::string>::ToText( strValue );
			return child;
		}

		Tree& Tree::AddChildInt( const std::string& strName, int iValue )
		{
			Tree& child = AddChild();
			child.m_strName = strName;
			child.m_iType = Value<int>::Type;
			child.m_strValue = Value<int>::ToText( iValue );
			return child;
		}

		Tree& Tree::AddChildDouble( const std::string& strName, double fValue )
		{
			Tree& child = AddChild();
			child.m_strName = strName;
			child.m_iType = Value<double>::Type;
			child.m_strValue = Value<double>::ToText( fValue );
			return child;
		}

		Tree& Tree::AddChildBool( const std::string& strName, bool bValue )
		{
			Tree& child = AddChild();
			child.m_strName = strName;
			child.m_iType = Value<bool>::Type;
			child.m_strValue = Value<bool>::ToText( bValue );
			return child;
		}
	}
}
